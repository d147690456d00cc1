// Device listing, binding a device to its capture filter, and the capture pin's stream
// configuration.
#include <gtest/gtest.h>

#include <optional>

#include "FakeSource.h"
#include "TestClasses.h"
#include "platform/com/ComScope.h"

using com::ComPtr;

namespace {

struct Listing {
    // result is what CreateClassEnumerator returned, enumerator records whether it handed out an
    // enumerator, and names holds one entry per moniker in enumeration order.
    HRESULT result = E_FAIL;
    bool enumerator = false;
    std::vector<std::optional<std::u16string>> names;  // nullopt: no readable friendly name
};

// Lists the video-input devices the way the program's device list does.
Listing listDevices() {
    // The enumerator comes from CLSID_SystemDeviceEnum, which each test replaces with a
    // ClassOverride over its own sources. An empty category answers S_FALSE, so the listing stops
    // there with no names.
    Listing listing;
    ComPtr<ICreateDevEnum> devices;
    EXPECT_EQ(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                               IID_ICreateDevEnum, devices.putVoid()),
              S_OK);
    ComPtr<IEnumMoniker> monikers;
    listing.result =
        devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, monikers.put(), 0);
    listing.enumerator = static_cast<bool>(monikers);
    if (listing.result != S_OK)
        return listing;
    // Reset starts the walk at the first moniker; Next returns S_FALSE once every moniker has been
    // handed out.
    monikers->Reset();
    ComPtr<IMoniker> moniker;
    while (monikers->Next(1, moniker.put(), nullptr) == S_OK) {
        ComPtr<IPropertyBag> bag;
        std::optional<std::u16string> name;
        // A device whose name can't be read still gets a nullopt entry, so names stay aligned with
        // the sources.
        if (SUCCEEDED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.putVoid()))) {
            VARIANT v;
            VariantInit(&v);
            // Setting vt to VT_BSTR asks for the name as a string; VariantClear then frees the
            // BSTR the bag allocated.
            v.vt = VT_BSTR;
            if (bag->Read(u"FriendlyName", &v, nullptr) == S_OK) {
                // The length comes from SysStringLen, so the whole stored name is copied even if
                // it holds a zero character.
                name = std::u16string(v.bstrVal, SysStringLen(v.bstrVal));
                VariantClear(&v);
            }
        }
        listing.names.push_back(name);
    }
    return listing;
}

std::shared_ptr<FakeSource> fake(std::string name,
                                 std::vector<CaptureFormat> formats = {{64, 48, 333333}}) {
    // Builds a named fake source, which by default offers a single 64 x 48 format.
    return std::make_shared<FakeSource>(std::move(name), std::move(formats));
}

}  // namespace

using DeviceList = ComScope;

TEST_F(DeviceList, ListsEachSourceWithItsFriendlyName) {
    // Each case installs its own override for one loop pass, so the enumerator sees exactly that
    // case's sources, in order. An empty source name reads back as no name at all.
    struct Case {
        const char* what;
        std::vector<std::shared_ptr<CaptureSource>> sources;
        HRESULT result;
        std::vector<std::optional<std::u16string>> names;
    } cases[] = {
        {"none", {}, S_FALSE, {}},
        {"one", {fake("USB Camera")}, S_OK, {u"USB Camera"}},
        {"several, in order", {fake("A"), fake("B"), fake("C")}, S_OK, {u"A", u"B", u"C"}},
        {"first without a name", {fake(""), fake("Named")}, S_OK, {std::nullopt, u"Named"}},
        {"Japanese name", {fake("カメラ 1")}, S_OK, {u"カメラ 1"}},
    };
    for (const Case& c : cases) {
        ClassOverride devices(CLSID_SystemDeviceEnum, devicesOf(c.sources));
        Listing listing = listDevices();
        EXPECT_EQ(listing.result, c.result) << c.what;
        EXPECT_EQ(listing.enumerator, c.result == S_OK)
            << c.what << ": no enumerator for an empty category";
        EXPECT_EQ(listing.names, c.names) << c.what;
    }
}

TEST_F(DeviceList, OtherCategoriesAreEmptyAndBadArgumentsAreRefused) {
    // One device is listed, so the moniker walk below has a single element to hand out.
    ClassOverride devices(CLSID_SystemDeviceEnum, devicesOf({fake("Cam")}));
    ComPtr<ICreateDevEnum> devEnum;
    ASSERT_EQ(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                               IID_ICreateDevEnum, devEnum.putVoid()),
              S_OK);
    ComPtr<IEnumMoniker> monikers;
    // The capture pin category is not a device category, so it lists nothing and hands out no
    // enumerator.
    EXPECT_EQ(devEnum->CreateClassEnumerator(PIN_CATEGORY_CAPTURE, monikers.put(), 0), S_FALSE);
    EXPECT_FALSE(monikers);
    EXPECT_EQ(devEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, nullptr, 0),
              E_POINTER);

    ASSERT_EQ(devEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, monikers.put(), 0),
              S_OK);
    IMoniker* two[2] = {};
    ULONG fetched = 9;
    // Asking for two monikers with one device gives S_FALSE, sets fetched to 1, and leaves a
    // reference in two[0] that the caller must release.
    EXPECT_EQ(monikers->Next(2, two, &fetched), S_FALSE) << "fewer than asked";
    EXPECT_EQ(fetched, 1u);
    two[0]->Release();
    EXPECT_EQ(monikers->Next(2, two, nullptr), E_POINTER)
        << "a count above one needs the fetched count";
}

TEST_F(DeviceList, PropertyBagRefusesMissingAndMistypedReads) {
    ComPtr<IMoniker> moniker;
    ASSERT_EQ(dshow::createDeviceMoniker(fake("Cam"), moniker.put()), S_OK);
    ComPtr<IPropertyBag> bag;
    ASSERT_EQ(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.putVoid()), S_OK);
    VARIANT v;
    VariantInit(&v);
    // A property the bag does not hold is refused with E_INVALIDARG.
    EXPECT_EQ(bag->Read(u"DevicePath", &v, nullptr), E_INVALIDARG);
    // A variant already typed as an integer cannot receive the string name, while an empty variant
    // after VariantInit takes the stored BSTR type.
    v.vt = VT_I4;
    EXPECT_EQ(bag->Read(u"FriendlyName", &v, nullptr), DISP_E_TYPEMISMATCH);
    VariantInit(&v);
    ASSERT_EQ(bag->Read(u"FriendlyName", &v, nullptr), S_OK)
        << "an empty variant takes the stored type";
    EXPECT_EQ(v.vt, VT_BSTR);
    VariantClear(&v);
    void* storage = nullptr;
    // The moniker's storage is only the property bag, so asking it for the filter fails.
    EXPECT_EQ(moniker->BindToStorage(nullptr, nullptr, IID_IBaseFilter, &storage), E_NOINTERFACE);
}

using CaptureFilter = ComScope;

TEST_F(CaptureFilter, BindingGivesAFilterWithOneCapturePin) {
    auto source = fake("Cam");
    ComPtr<IMoniker> moniker;
    ASSERT_EQ(dshow::createDeviceMoniker(source, moniker.put()), S_OK);
    ComPtr<IBaseFilter> filter;
    // Binding the object gives the capture filter; any other interface, such as the graph builder,
    // is refused.
    ASSERT_EQ(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, filter.putVoid()), S_OK);
    void* none = nullptr;
    EXPECT_EQ(moniker->BindToObject(nullptr, nullptr, IID_IGraphBuilder, &none), E_NOINTERFACE);

    ComPtr<IEnumPins> pins;
    ASSERT_EQ(filter->EnumPins(pins.put()), S_OK);
    ComPtr<IPin> pin;
    // The filter has exactly one pin, so the second Next finds nothing.
    ASSERT_EQ(pins->Next(1, pin.put(), nullptr), S_OK);
    ComPtr<IPin> more;
    EXPECT_EQ(pins->Next(1, more.put(), nullptr), S_FALSE);

    PIN_DIRECTION direction;
    ASSERT_EQ(pin->QueryDirection(&direction), S_OK);
    EXPECT_EQ(direction, PINDIR_OUTPUT);
    PIN_INFO info{};
    // QueryPinInfo hands back the owning filter with a reference added, and that reference is
    // released a few lines down.
    ASSERT_EQ(pin->QueryPinInfo(&info), S_OK);
    EXPECT_EQ(info.pFilter, filter.get());
    EXPECT_EQ(std::u16string(info.achName), u"Capture");
    info.pFilter->Release();
    ComPtr<IPin> peer;
    // Before any connection the pin has no peer and no connection media type.
    EXPECT_EQ(pin->ConnectedTo(peer.put()), VFW_E_NOT_CONNECTED);
    EXPECT_FALSE(peer);
    AM_MEDIA_TYPE mt{};
    EXPECT_EQ(pin->ConnectionMediaType(&mt), VFW_E_NOT_CONNECTED);

    // The stream configuration lives on the capture pin and is found by category.
    ComPtr<ICaptureGraphBuilder2> builder;
    ASSERT_EQ(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_ALL,
                               IID_ICaptureGraphBuilder2, builder.putVoid()),
              S_OK);
    ComPtr<IAMStreamConfig> config;
    // FindInterface finds the configuration only for the capture category with the video media
    // type. Interleaved media or the preview category miss, and the hit is the same object the pin
    // gives through QueryInterface.
    EXPECT_EQ(builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Interleaved, filter.get(),
                                     IID_IAMStreamConfig, config.putVoid()),
              E_NOINTERFACE);
    EXPECT_EQ(builder->FindInterface(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Video, filter.get(),
                                     IID_IAMStreamConfig, config.putVoid()),
              E_NOINTERFACE);
    ASSERT_EQ(builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, filter.get(),
                                     IID_IAMStreamConfig, config.putVoid()),
              S_OK);
    ComPtr<IAMStreamConfig> onPin;
    ASSERT_EQ(pin->QueryInterface(IID_IAMStreamConfig, onPin.putVoid()), S_OK);
    EXPECT_EQ(config.get(), onPin.get());
}

namespace {

struct Format {
    // Only width and height are compared; the defaulted operator== lets EXPECT_EQ compare whole
    // values.
    LONG width, height;
    bool operator==(const Format&) const = default;
};

Format formatOf(IAMStreamConfig* config) {
    // GetFormat allocates both the media type and its format block with task memory, and both are
    // freed here once the size is read. The height is kept signed, so a top-down format would show
    // as negative.
    AM_MEDIA_TYPE* mt = nullptr;
    EXPECT_EQ(config->GetFormat(&mt), S_OK);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat);
    Format f{vih->bmiHeader.biWidth, vih->bmiHeader.biHeight};
    CoTaskMemFree(mt->pbFormat);
    CoTaskMemFree(mt);
    return f;
}

ComPtr<IAMStreamConfig> streamConfigOf(IBaseFilter* filter) {
    ComPtr<IPin> pin;
    // The capture pin is found by name and answers IAMStreamConfig itself.
    EXPECT_EQ(filter->FindPin(u"Capture", pin.put()), S_OK);
    ComPtr<IAMStreamConfig> config;
    EXPECT_EQ(pin->QueryInterface(IID_IAMStreamConfig, config.putVoid()), S_OK);
    return config;
}

}  // namespace

TEST_F(CaptureFilter, CapabilitiesDescribeEveryOfferedFormat) {
    std::vector<CaptureFormat> offered = {{64, 48, 333333}, {33, 20, 333333}, {160, 120, 666666}};
    ComPtr<IBaseFilter> filter;
    ASSERT_EQ(dshow::createCaptureFilter(fake("Cam", offered), filter.put()), S_OK);
    ComPtr<IAMStreamConfig> config = streamConfigOf(filter.get());

    int count = 0, size = 0;
    // size is the byte size of the capabilities block GetStreamCaps fills, which matches the
    // 128-byte buffer used past the end below.
    ASSERT_EQ(config->GetNumberOfCapabilities(&count, &size), S_OK);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(size, 128);
    for (int i = 0; i < count; ++i) {
        AM_MEDIA_TYPE* mt = nullptr;
        VIDEO_STREAM_CONFIG_CAPS caps{};
        ASSERT_EQ(config->GetStreamCaps(i, &mt, reinterpret_cast<BYTE*>(&caps)), S_OK);
        EXPECT_EQ(mt->majortype, MEDIATYPE_Video);
        EXPECT_EQ(mt->subtype, MEDIASUBTYPE_RGB24);
        EXPECT_EQ(mt->formattype, FORMAT_VideoInfo);
        // 88 bytes is the size of a VIDEOINFOHEADER, so the format block can be read as one.
        ASSERT_EQ(mt->cbFormat, 88u);
        auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat);
        const BITMAPINFOHEADER& bih = vih->bmiHeader;
        // Rows of 3-byte pixels are rounded up to a multiple of 4 bytes. For 33 pixels, 99 bytes
        // become 100 and the image is 100 x 20 = 2000 bytes; 64 pixels give 192 bytes with no
        // padding.
        LONG stride = (offered[i].width * 3 + 3) & ~3;
        EXPECT_EQ(bih.biWidth, offered[i].width);
        EXPECT_EQ(bih.biHeight, offered[i].height) << "positive: bottom-up rows";
        EXPECT_EQ(bih.biBitCount, 24);
        EXPECT_EQ(bih.biSizeImage, static_cast<DWORD>(stride * offered[i].height))
            << "rows padded to 4 bytes";
        EXPECT_EQ(mt->lSampleSize, bih.biSizeImage);
        EXPECT_EQ(vih->AvgTimePerFrame, offered[i].frameInterval);
        EXPECT_EQ(caps.guid, FORMAT_VideoInfo);
        EXPECT_EQ(caps.MaxOutputSize.cx, offered[i].width);
        EXPECT_EQ(caps.MaxOutputSize.cy, offered[i].height);
        EXPECT_EQ(caps.MinFrameInterval, offered[i].frameInterval);
        CoTaskMemFree(mt->pbFormat);
        CoTaskMemFree(mt);
    }
    // mt starts non-null to show that an index past the last capability clears it.
    AM_MEDIA_TYPE* mt = reinterpret_cast<AM_MEDIA_TYPE*>(1);
    BYTE caps[128];
    EXPECT_EQ(config->GetStreamCaps(3, &mt, caps), S_FALSE) << "index past the end";
    EXPECT_EQ(mt, nullptr);
}

TEST_F(CaptureFilter, SetFormatAcceptsOnlyOfferedFormats) {
    auto source = fake("Cam", {{64, 48, 333333}, {33, 20, 333333}});
    ComPtr<IBaseFilter> filter;
    ASSERT_EQ(dshow::createCaptureFilter(source, filter.put()), S_OK);
    ComPtr<IAMStreamConfig> config = streamConfigOf(filter.get());
    EXPECT_EQ(formatOf(config.get()), (Format{64, 48}));

    // Each case edits the current format the way a caller asks for a size.
    struct Case {
        const char* what;
        void (*edit)(AM_MEDIA_TYPE&, VIDEOINFOHEADER&);
        HRESULT result;
        Format after;
    } cases[] = {
        {"offered size, stale image size",
         [](AM_MEDIA_TYPE&, VIDEOINFOHEADER& v) {
             v.bmiHeader.biWidth = 33;
             v.bmiHeader.biHeight = 20;
         },
         S_OK,
         {33, 20}},
        {"size not offered",
         [](AM_MEDIA_TYPE&, VIDEOINFOHEADER& v) {
             v.bmiHeader.biWidth = 1000;
             v.bmiHeader.biHeight = 700;
         },
         VFW_E_INVALIDMEDIATYPE,
         {64, 48}},
        {"top-down rows",
         [](AM_MEDIA_TYPE&, VIDEOINFOHEADER& v) { v.bmiHeader.biHeight = -48; },
         VFW_E_INVALIDMEDIATYPE,
         {64, 48}},
        {"32 bits per pixel",
         [](AM_MEDIA_TYPE& m, VIDEOINFOHEADER& v) {
             m.subtype = MEDIASUBTYPE_RGB32;
             v.bmiHeader.biBitCount = 32;
         },
         VFW_E_INVALIDMEDIATYPE,
         {64, 48}},
        {"another format type",
         [](AM_MEDIA_TYPE& m, VIDEOINFOHEADER&) { m.formattype = FORMAT_VideoInfo2; },
         VFW_E_INVALIDMEDIATYPE,
         {64, 48}},
        {"no format block",
         [](AM_MEDIA_TYPE& m, VIDEOINFOHEADER&) { m.cbFormat = 0; },
         VFW_E_INVALIDMEDIATYPE,
         {64, 48}},
    };
    for (const Case& c : cases) {
        // Each case starts from the offered 64 x 48 format, so a case that changed the format
        // can't affect the next one.
        ASSERT_TRUE(source->setFormat({64, 48, 333333}));
        AM_MEDIA_TYPE* mt = nullptr;
        ASSERT_EQ(config->GetFormat(&mt), S_OK);
        ULONG cb = mt->cbFormat;
        // Only the fields a case names are edited; the rest of the current format, biSizeImage
        // included, stays as GetFormat gave it. So a stale image size is still accepted when width
        // and height are offered, and any refusal leaves the format at 64 x 48.
        c.edit(*mt, *reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat));
        EXPECT_EQ(config->SetFormat(mt), c.result) << c.what;
        EXPECT_EQ(formatOf(config.get()), c.after) << c.what;
        mt->cbFormat = cb;
        CoTaskMemFree(mt->pbFormat);
        CoTaskMemFree(mt);
    }
    // A null media type is refused with E_POINTER.
    EXPECT_EQ(config->SetFormat(nullptr), E_POINTER);
}
