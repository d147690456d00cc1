// The capture filter's property pages as models: the stream-format page chooses one of the
// stream configuration's capabilities; the image-quality page edits the source's controls.
// Changes stay pending until Apply.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "CaptureFilter.h"
#include "MediaClasses.h"
#include "MediaTypes.h"
#include "com/ComObject.h"
#include "dshow/CaptureErrors.h"

namespace dshow {
namespace {

using com::ComPtr;

// Copies UTF-8 text into a buffer of cb bytes, cut at a character boundary, terminated.
void copyUtf8(const std::string& text, LPSTR buffer, ULONG cb) {
    if (!buffer || cb == 0)
        return;
    size_t n = std::min<size_t>(text.size(), cb - 1);
    // Example: "añb" is bytes 61 C3 B1 62; with cb 3, n starts at 2, which lands on the
    // continuation byte B1, so n drops to 1 and only "a" is copied.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;  // do not split a multi-byte character
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// Shared behaviour: a list of controls with pending values.
class PageModel : public com::ComObject<IPropertyPageModel> {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        return queryOnly<IPropertyPageModel>(riid, ppv, IID_IPropertyPageModel);
    }
    HRESULT GetTitle(LPSTR title, ULONG cb) override {
        if (!title)
            return E_POINTER;
        copyUtf8(m_title, title, cb);
        return S_OK;
    }
    HRESULT GetControlCount(ULONG* count) override {
        if (!count)
            return E_POINTER;
        *count = static_cast<ULONG>(m_controls.size());
        return S_OK;
    }
    HRESULT GetControl(ULONG index, PAGE_CONTROL* control) override {
        if (!control)
            return E_POINTER;
        if (index >= m_controls.size())
            return E_INVALIDARG;
        const SourceControl& c = m_controls[index];
        *control = PAGE_CONTROL{};
        // Any kind that is neither Slider nor Check is shown as a choice.
        control->kind = c.kind == SourceControl::Kind::Slider  ? PAGE_CONTROL_SLIDER
                        : c.kind == SourceControl::Kind::Check ? PAGE_CONTROL_CHECK
                                                               : PAGE_CONTROL_CHOICE;
        control->minimum = c.minimum;
        control->maximum = c.maximum;
        control->step = c.step;
        auto pending = m_pending.find(index);
        // A pending value overrides the source's, so the page shows edits that have not been
        // applied yet.
        control->value = pending != m_pending.end() ? pending->second : c.value;
        control->defaultValue = c.defaultValue;
        control->choiceCount = static_cast<ULONG>(c.choices.size());
        copyUtf8(c.name, control->name, PAGE_CONTROL_NAME_MAX);
        control->flags = ((c.flags & SourceControl::Disabled) ? PAGE_CONTROL_FLAG_DISABLED : 0) |
                         ((c.flags & SourceControl::ReadOnly) ? PAGE_CONTROL_FLAG_READONLY : 0) |
                         ((c.flags & SourceControl::NoValue) ? PAGE_CONTROL_FLAG_NOVALUE : 0);
        return S_OK;
    }
    HRESULT GetChoiceText(ULONG index, ULONG choice, LPSTR text, ULONG cb) override {
        if (!text)
            return E_POINTER;
        if (index >= m_controls.size() || choice >= m_controls[index].choices.size())
            return E_INVALIDARG;
        copyUtf8(m_controls[index].choices[choice], text, cb);
        return S_OK;
    }
    HRESULT SetValue(ULONG index, LONG value) override {
        if (index >= m_controls.size())
            return E_INVALIDARG;
        const SourceControl& c = m_controls[index];
        // The value is clamped into range: with minimum 0 and maximum 10, SetValue(15) stores 10.
        // Any set marks the page dirty, even one that repeats the current value.
        m_pending[index] =
            std::clamp(value, static_cast<LONG>(c.minimum), static_cast<LONG>(c.maximum));
        return S_OK;
    }
    HRESULT IsPageDirty() override { return m_pending.empty() ? S_FALSE : S_OK; }
    HRESULT GetErrorText(HRESULT error, LPSTR text, ULONG cb) override {
        if (!text)
            return E_POINTER;
        // Only a capture device's refusal carries a cause of its own ("camera busy: ...").
        copyUtf8(captureErrno(error) ? captureErrorText(error) : std::string(), text, cb);
        // Errors that do not come from a capture device give an empty text and S_FALSE.
        return captureErrno(error) ? S_OK : S_FALSE;
    }

protected:
    std::string m_title;
    std::vector<SourceControl> m_controls;
    std::map<ULONG, LONG> m_pending;
};

class StreamFormatPage final : public PageModel {
public:
    StreamFormatPage() { m_title = "Stream Format"; }

    // Everything is cleared first, so a count of 0 leaves an empty page whose Apply does nothing.
    // Only the first object is used.
    HRESULT SetObjects(ULONG count, IUnknown** objects) override {
        m_config.reset();
        m_controls.clear();
        m_pending.clear();
        m_capabilities.clear();
        if (count == 0)
            return S_OK;
        if (!objects || !objects[0])
            return E_POINTER;
        HRESULT hr = objects[0]->QueryInterface(IID_IAMStreamConfig, m_config.putVoid());
        if (FAILED(hr))
            return hr;
        return load();
    }
    HRESULT Apply() override {
        // The page has a single control at index 0, and its value is an index into m_capabilities,
        // which runs in the same order as the choices.
        auto pending = m_pending.find(0);
        if (!m_config || pending == m_pending.end())
            return S_OK;
        HRESULT hr =
            m_config->SetFormat(m_capabilities[static_cast<size_t>(pending->second)].get());
        // On failure the pending choice stays, the page stays dirty, and the configuration's error
        // is returned.
        if (SUCCEEDED(hr)) {
            m_controls[0].value = pending->second;
            m_pending.clear();
        }
        return hr;
    }

private:
    HRESULT load() {
        int count = 0, size = 0;
        HRESULT hr = m_config->GetNumberOfCapabilities(&count, &size);
        if (FAILED(hr))
            return hr;
        // GetStreamCaps writes into a VIDEO_STREAM_CONFIG_CAPS on the stack, so any other reported
        // size is refused.
        if (size != sizeof(VIDEO_STREAM_CONFIG_CAPS))
            return E_UNEXPECTED;
        AM_MEDIA_TYPE* current = nullptr;
        // The result is not checked; a null current marks no choice as current, and the control
        // keeps its default value.
        m_config->GetFormat(&current);
        const VIDEOINFOHEADER* now = current ? videoInfo(*current) : nullptr;

        SourceControl choice;
        choice.name = "Output Size";
        choice.kind = SourceControl::Kind::Choice;
        for (int i = 0; i < count; ++i) {
            AM_MEDIA_TYPE* mt = nullptr;
            VIDEO_STREAM_CONFIG_CAPS caps;
            // A skipped capability adds no choice, which keeps choices and m_capabilities aligned
            // index for index.
            if (m_config->GetStreamCaps(i, &mt, reinterpret_cast<BYTE*>(&caps)) != S_OK || !mt)
                continue;
            const VIDEOINFOHEADER* vih = videoInfo(*mt);
            if (!vih) {
                deleteMediaTypeInternal(mt);
                continue;
            }
            // A size whose rate the device does not name shows none (AvgTimePerFrame 0).
            char text[64];
            int n = std::snprintf(text, sizeof text, "%d x %d",
                                  static_cast<int>(vih->bmiHeader.biWidth),
                                  static_cast<int>(vih->bmiHeader.biHeight));
            // Example: AvgTimePerFrame 333333 gives 1e7/333333, about 30.0, which "%.4g" prints as
            // "640 x 480, 30 fps".
            if (vih->AvgTimePerFrame > 0)
                std::snprintf(text + n, sizeof text - static_cast<size_t>(n), ", %.4g fps",
                              1e7 / static_cast<double>(vih->AvgTimePerFrame));
            // Heights are compared by absolute value, so top-down and bottom-up forms of a size
            // both match. Rate is not compared, so when a size comes in several rates the last one
            // listed becomes current.
            if (now && now->bmiHeader.biWidth == vih->bmiHeader.biWidth &&
                std::abs(now->bmiHeader.biHeight) == std::abs(vih->bmiHeader.biHeight))
                choice.value = static_cast<int>(choice.choices.size());
            choice.choices.push_back(text);
            m_capabilities.emplace_back(mt);
        }
        deleteMediaTypeInternal(current);
        // With 3 choices the maximum is 2; with none it is 0.
        choice.maximum = std::max(0, static_cast<int>(choice.choices.size()) - 1);
        choice.defaultValue = choice.value;
        m_controls.push_back(choice);
        return S_OK;
    }

    ComPtr<IAMStreamConfig> m_config;
    std::vector<MediaTypePtr> m_capabilities;  // one per choice
};

class ImageQualityPage final : public PageModel {
public:
    ImageQualityPage() { m_title = "Image Quality"; }

    HRESULT SetObjects(ULONG count, IUnknown** objects) override {
        m_access.reset();
        m_controls.clear();
        m_pending.clear();
        if (count == 0)
            return S_OK;
        if (!objects || !objects[0])
            return E_POINTER;
        HRESULT hr = objects[0]->QueryInterface(IID_ISourceAccess, m_access.putVoid());
        if (FAILED(hr))
            return hr;
        // The controls are a snapshot of the source's list at this moment.
        m_controls = m_access->source()->controls();
        return S_OK;
    }
    // A control change the camera refused, in those words; not the stream's meaning of the
    // same errno (EIO there is a run of damaged frames).
    HRESULT GetErrorText(HRESULT error, LPSTR text, ULONG cb) override {
        if (!text)
            return E_POINTER;
        copyUtf8(captureErrno(error) ? controlRefusalText(error) : std::string(), text, cb);
        return captureErrno(error) ? S_OK : S_FALSE;
    }
    HRESULT Apply() override {
        if (!m_access)
            return S_OK;
        HRESULT hr = S_OK;
        // The first refusal says why; the device keeps its value for a refused control.
        for (auto [index, value] : m_pending) {
            const HRESULT set = m_access->source()->setControl(index, value);
            if (FAILED(set) && SUCCEEDED(hr))
                hr = set;
        }
        m_pending.clear();
        // Pending values are dropped even when refused, and the list is reread so that refused
        // controls show the value the device kept.
        m_controls = m_access->source()->controls();
        return hr;
    }

private:
    ComPtr<ISourceAccess> m_access;
};

}  // namespace

// com::createObject returns the new page through whichever interface riid names.
HRESULT createStreamFormatPage(REFIID riid, void** ppv) {
    return com::createObject<StreamFormatPage>(riid, ppv);
}
HRESULT createImageQualityPage(REFIID riid, void** ppv) {
    return com::createObject<ImageQualityPage>(riid, ppv);
}

}  // namespace dshow
