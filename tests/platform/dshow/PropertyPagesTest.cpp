// The capture filter's property pages: which pages each object offers, and the page models
// listing and applying their controls.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "FakeSource.h"
#include "TestClasses.h"

using com::ComPtr;
using com::liveObjectCount;

namespace {

class PropertyPages : public ::testing::Test {
protected:
    void SetUp() override {
        // COM comes first, then the live count, so the count covers exactly the filter, pin config
        // and pages that the test creates.
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        m_live = liveObjectCount();
        m_source = std::make_shared<FakeSource>();
        ASSERT_EQ(dshow::createCaptureFilter(m_source, m_filter.put()), S_OK);
        ComPtr<IPin> pin;
        ASSERT_EQ(m_filter->FindPin(u"Capture", pin.put()), S_OK);
        // The capture pin's IAMStreamConfig is the object that the stream-format page edits.
        ASSERT_EQ(pin->QueryInterface(IID_IAMStreamConfig, m_config.putVoid()), S_OK);
    }
    void TearDown() override {
        // Both ComPtrs are reset before the count is compared, and CoUninitialize runs only once
        // nothing is left.
        m_config.reset();
        m_filter.reset();
        EXPECT_EQ(liveObjectCount(), m_live) << "an object was not freed";
        CoUninitialize();
    }

    // The single page that object offers, opened on object as the property frame does.
    ComPtr<IPropertyPageModel> openPage(IUnknown* object, const CLSID& expected) {
        ComPtr<ISpecifyPropertyPages> specify;
        EXPECT_EQ(object->QueryInterface(IID_ISpecifyPropertyPages, specify.putVoid()), S_OK);
        CAUUID pages{};
        EXPECT_EQ(specify->GetPages(&pages), S_OK);
        EXPECT_EQ(pages.cElems, 1u);
        EXPECT_EQ(pages.pElems[0], expected);
        ComPtr<IPropertyPageModel> page;
        EXPECT_EQ(CoCreateInstance(pages.pElems[0], nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IPropertyPageModel, page.putVoid()),
                  S_OK);
        // The CLSID array from GetPages belongs to the caller; the page has already been created
        // from its only element.
        CoTaskMemFree(pages.pElems);
        IUnknown* objects[] = {object};
        EXPECT_EQ(page->SetObjects(1, objects), S_OK);
        return page;
    }

    LONG m_live = 0;
    std::shared_ptr<FakeSource> m_source;
    ComPtr<IBaseFilter> m_filter;
    ComPtr<IAMStreamConfig> m_config;
};

// The struct starts zeroed, so a failed GetControl returns zeros rather than garbage.
PAGE_CONTROL controlOf(IPropertyPageModel* page, ULONG index) {
    PAGE_CONTROL c{};
    EXPECT_EQ(page->GetControl(index, &c), S_OK);
    return c;
}

std::string choiceText(IPropertyPageModel* page, ULONG index, ULONG choice) {
    // The zeroed buffer and its passed size keep the result terminated even when the call fails.
    char text[64] = {};
    EXPECT_EQ(page->GetChoiceText(index, choice, text, sizeof text), S_OK);
    return text;
}

}  // namespace

TEST_F(PropertyPages, StreamFormatPageChoosesACapability) {
    ComPtr<IPropertyPageModel> page = openPage(m_config.get(), CLSID_StreamFormatPropertyPage);
    ULONG count = 0;
    ASSERT_EQ(page->GetControlCount(&count), S_OK);
    ASSERT_EQ(count, 1u);
    PAGE_CONTROL c = controlOf(page.get(), 0);
    // The choices are FakeSource's three formats; at 100 ns units, 10,000,000 / 333333 gives 30
    // fps and 10,000,000 / 666666 gives 15 fps.
    EXPECT_EQ(c.kind, static_cast<DWORD>(PAGE_CONTROL_CHOICE));
    EXPECT_EQ(c.choiceCount, 3u);
    EXPECT_EQ(c.value, 0) << "the current format";
    EXPECT_EQ(choiceText(page.get(), 0, 1), "33 x 20, 30 fps");
    EXPECT_EQ(choiceText(page.get(), 0, 2), "160 x 120, 15 fps");

    EXPECT_EQ(page->IsPageDirty(), S_FALSE);
    // Choice 2 selects 160 x 120, but it only marks the page dirty until Apply.
    ASSERT_EQ(page->SetValue(0, 2), S_OK);
    EXPECT_EQ(page->IsPageDirty(), S_OK);
    EXPECT_EQ(m_source->currentFormat().width, 64) << "nothing changes before Apply";
    ASSERT_EQ(page->Apply(), S_OK);
    EXPECT_EQ(m_source->currentFormat().width, 160);
    EXPECT_EQ(page->IsPageDirty(), S_FALSE);
    // The page has one control, so index 1 is out of range.
    EXPECT_EQ(page->SetValue(1, 0), E_INVALIDARG);
    // Detaches the page from the stream config, as a property frame does on closing.
    page->SetObjects(0, nullptr);
}

TEST_F(PropertyPages, ImageQualityPageEditsTheSourcesControls) {
    ComPtr<IPropertyPageModel> page = openPage(m_filter.get(), CLSID_ImageQualityPropertyPage);
    // An 8-byte buffer holds seven characters and the terminator.
    char title[8];
    ASSERT_EQ(page->GetTitle(title, sizeof title), S_OK);
    EXPECT_STREQ(title, "Image Q") << "cut to the buffer";
    ULONG count = 0;
    ASSERT_EQ(page->GetControlCount(&count), S_OK);
    ASSERT_EQ(count, 3u);

    // These rows match FakeSource's own control list, in order: kind, range, default and number of
    // choices.
    struct Expected {
        PAGE_CONTROL_KIND kind;
        const char* name;
        LONG minimum, maximum, value;
        ULONG choices;
    } expected[] = {
        {PAGE_CONTROL_SLIDER, "Brightness", 0, 255, 128, 0},
        {PAGE_CONTROL_CHECK, "Auto Focus", 0, 1, 0, 0},
        {PAGE_CONTROL_CHOICE, "Mode", 0, 2, 1, 3},
    };
    for (ULONG i = 0; i < count; ++i) {
        PAGE_CONTROL c = controlOf(page.get(), i);
        EXPECT_EQ(c.kind, static_cast<DWORD>(expected[i].kind)) << expected[i].name;
        EXPECT_STREQ(c.name, expected[i].name);
        EXPECT_EQ(c.minimum, expected[i].minimum) << expected[i].name;
        EXPECT_EQ(c.maximum, expected[i].maximum) << expected[i].name;
        EXPECT_EQ(c.value, expected[i].value) << expected[i].name;
        EXPECT_EQ(c.choiceCount, expected[i].choices) << expected[i].name;
    }
    EXPECT_EQ(choiceText(page.get(), 2, 2), "High");

    // The page clamps the value at once, so 999 reads back as 255 before anything reaches the
    // source.
    ASSERT_EQ(page->SetValue(0, 999), S_OK);
    EXPECT_EQ(controlOf(page.get(), 0).value, 255) << "clamped to the range";
    ASSERT_EQ(page->SetValue(1, 1), S_OK);
    EXPECT_EQ(m_source->controls()[0].value, 128) << "pending until Apply";
    ASSERT_EQ(page->Apply(), S_OK);
    EXPECT_EQ(m_source->controls()[0].value, 255);
    EXPECT_EQ(m_source->controls()[1].value, 1);
}

// The device refuses one control: the others still take their values, the refused one keeps
// the device's value on the page, and Apply gives the refusal with its cause for the frame.
TEST_F(PropertyPages, RefusedControlKeepsItsValueAndReportsTheDevicesReason) {
    ComPtr<IPropertyPageModel> page = openPage(m_filter.get(), CLSID_ImageQualityPropertyPage);
    // The refusal is set after the page opened, so the page still shows 128 read from the device.
    m_source->refuseControl(0, captureError(EBUSY));
    ASSERT_EQ(page->SetValue(0, 200), S_OK);
    ASSERT_EQ(page->SetValue(1, 1), S_OK);
    // Apply attempts every pending control, returns the refusal, and then reads back the device's
    // values.
    const HRESULT hr = page->Apply();
    EXPECT_EQ(hr, captureError(EBUSY));
    EXPECT_EQ(controlOf(page.get(), 0).value, 128) << "the page shows the device's value";
    EXPECT_EQ(m_source->controls()[0].value, 128);
    EXPECT_EQ(controlOf(page.get(), 1).value, 1) << "the other control was applied";
    EXPECT_EQ(m_source->controls()[1].value, 1);
    EXPECT_EQ(page->IsPageDirty(), S_FALSE);
    char text[128] = {};
    ASSERT_EQ(page->GetErrorText(hr, text, sizeof text), S_OK);
    EXPECT_STREQ(text, "the camera did not accept the change (Device or resource busy)");

    // A device pulled out refuses every control with ENODEV.
    m_source->unplug();
    // FakeSource refuses every setControl with ENODEV while unplugged, so the device keeps 1 and
    // the page shows 1 again.
    ASSERT_EQ(page->SetValue(1, 0), S_OK);
    EXPECT_EQ(page->Apply(), captureError(ENODEV));
    EXPECT_EQ(controlOf(page.get(), 1).value, 1);
    // Plugging back lets later calls on this source succeed again.
    m_source->plugBack();
}

TEST_F(PropertyPages, PagesRefuseObjectsTheyCannotEdit) {
    ComPtr<IPropertyPageModel> page;
    ASSERT_EQ(CoCreateInstance(CLSID_ImageQualityPropertyPage, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IPropertyPageModel, page.putVoid()),
              S_OK);
    IUnknown* config[] = {m_config.get()};
    // The image-quality page takes the filter, not its pin's stream config, and refuses the config
    // with E_NOINTERFACE.
    EXPECT_EQ(page->SetObjects(1, config), E_NOINTERFACE);
    ASSERT_EQ(CoCreateInstance(CLSID_StreamFormatPropertyPage, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IPropertyPageModel, page.putVoid()),
              S_OK);
    IUnknown* filter[] = {m_filter.get()};
    EXPECT_EQ(page->SetObjects(1, filter), E_NOINTERFACE);
    // Starting at 9 shows that the call wrote 0: a page that refused its object offers no
    // controls.
    ULONG count = 9;
    page->GetControlCount(&count);
    EXPECT_EQ(count, 0u);
}
