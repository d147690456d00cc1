#include "DialogFixture.h"

TEST_F(DialogTest, Smoke) {
    HWND d = create({item(10, WC_EDITA, "12", 10, 10, 40, 15, WS_TABSTOP, WS_EX_CLIENTEDGE),
                     item(IDOK, WC_BUTTONA, "OK", 10, 30, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP)});
    ASSERT_TRUE(IsWindow(d));
    BOOL ok = FALSE;
    EXPECT_EQ(12u, GetDlgItemInt(d, 10, &ok, TRUE));
    EXPECT_TRUE(ok);
}
