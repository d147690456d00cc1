// Listing the video-input devices by friendly name.
#include "DeviceList.h"

#include <string>

#include "CImgAcqCtrl.h"
#include "kernel/WinKernel.h"

// The last of the process's static objects, after the acquisition controller (CImgAcqCtrl.cpp):
// the first destroyed.
std::vector<DeviceEntry> DeviceList __attribute__((init_priority(65502)));

BOOL DeviceEntrySetName(DeviceEntry* entry, const WCHAR* name) {
    // Ask for the size first: a UTF-8 character can take three bytes per UTF-16 unit.
    const int needed =
        WideCharToMultiByte(CP_THREAD_ACP, 0, name, -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return FALSE;
    std::string text(static_cast<size_t>(needed), '\0');
    if (WideCharToMultiByte(CP_THREAD_ACP, 0, name, -1, text.data(), needed, nullptr, nullptr) !=
        needed)
        return FALSE;
    size_t length = static_cast<size_t>(needed) - 1;
    if (length > DEVICE_NAME_SIZE - 1) {
        // Never cut inside a character: back up to the first byte of the one that spills over.
        length = DEVICE_NAME_SIZE - 1;
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    text.copy(entry->name, length);
    entry->name[length] = '\0';
    return TRUE;
}

namespace {

// Appends an entry for the moniker's device when its friendly name can be read.
void ListDevice(IMoniker* moniker, int index) {
    IPropertyBag* bag = nullptr;
    if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                      reinterpret_cast<void**>(&bag))) ||
        bag == nullptr)
        return;
    VARIANT var;
    VariantInit(&var);
    var.vt = VT_BSTR;
    if (bag->Read(u"FriendlyName", &var, nullptr) == S_OK) {
        DeviceEntry entry{};
        entry.index = index;
        if (var.vt == VT_BSTR && var.bstrVal != nullptr && DeviceEntrySetName(&entry, var.bstrVal))
            DeviceList.push_back(entry);
        VariantClear(&var);
    }
    bag->Release();
}

}  // namespace

int CImgAcqCtrl::EnumDevices() {
    DeviceList.clear();
    const HRESULT init = CoInitialize(nullptr);
    if (init != S_OK) {
        // S_FALSE: the thread's COM belongs to someone else; give back the count it took.
        if (SUCCEEDED(init))
            CoUninitialize();
        return 0;
    }
    int count = 0;
    ICreateDevEnum* devEnum = nullptr;
    IEnumMoniker* monikers = nullptr;
    if (CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                         reinterpret_cast<void**>(&devEnum)) == S_OK &&
        devEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0) == S_OK &&
        monikers != nullptr) {
        monikers->Reset();
        IMoniker* moniker = nullptr;
        while (monikers->Next(1, &moniker, nullptr) == S_OK && moniker != nullptr) {
            ListDevice(moniker, count);
            moniker->Release();
            moniker = nullptr;
            ++count;
        }
    }
    if (monikers)
        monikers->Release();
    if (devEnum)
        devEnum->Release();
    CoUninitialize();
    return count;
}
