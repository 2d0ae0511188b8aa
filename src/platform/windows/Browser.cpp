// Opening a URL in the default browser: with this process's rights, or with
// the signed-in user's through the desktop's shell, which runs unelevated.
#include "platform/windows/WindowsApi.h"
#include "platform/windows/WindowsPlatform.h"

#include <exdisp.h>
#include <shldisp.h>
#include <shlobj.h>

namespace {

// Releases a COM interface however the walk ends.
template <typename Interface>
class ComPointer {
public:
    ComPointer() = default;
    ~ComPointer() {
        if (pointer_) pointer_->Release();
    }
    ComPointer(const ComPointer&) = delete;
    ComPointer& operator=(const ComPointer&) = delete;

    Interface** Out() { return &pointer_; }
    void** OutVoid() { return reinterpret_cast<void**>(&pointer_); }
    Interface* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }

private:
    Interface* pointer_ = nullptr;
};

// A BSTR of UTF-8 text, freed with it.
class WideText {
public:
    explicit WideText(const std::string& text) {
        const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.c_str(), -1, nullptr, 0);
        if (size <= 0) return;
        std::wstring wide(static_cast<size_t>(size), L'\0');
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.c_str(), -1, wide.data(), size);
        text_ = ::SysAllocString(wide.c_str());
    }
    ~WideText() { ::SysFreeString(text_); }
    WideText(const WideText&) = delete;
    WideText& operator=(const WideText&) = delete;

    BSTR Get() const { return text_; }

private:
    BSTR text_ = nullptr;
};

// The desktop's shell view as IShellDispatch2: the documented way to have
// Explorer, the signed-in user's own process, start a program.
bool ShellExecuteAsDesktop(const std::string& url) {
    ComPointer<IShellWindows> windows;
    if (FAILED(::CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows,
                                  windows.OutVoid())))
        return false;
    VARIANT location{};
    ::VariantInit(&location);
    VARIANT root{};
    ::VariantInit(&root);
    long window = 0;
    ComPointer<IDispatch> desktop;
    if (windows->FindWindowSW(&location, &root, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH, desktop.Out()) != S_OK ||
        !desktop)
        return false;
    ComPointer<IServiceProvider> services;
    ComPointer<IShellBrowser> browser;
    ComPointer<IShellView> view;
    ComPointer<IDispatch> background;
    ComPointer<IShellFolderViewDual> folderView;
    ComPointer<IDispatch> application;
    ComPointer<IShellDispatch2> shell;
    if (FAILED(desktop->QueryInterface(IID_IServiceProvider, services.OutVoid())) ||
        FAILED(services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.OutVoid())) ||
        FAILED(browser->QueryActiveShellView(view.Out())) ||
        FAILED(view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.OutVoid())) ||
        FAILED(background->QueryInterface(IID_IShellFolderViewDual, folderView.OutVoid())) ||
        FAILED(folderView->get_Application(application.Out())) ||
        FAILED(application->QueryInterface(IID_IShellDispatch2, shell.OutVoid())))
        return false;
    const WideText file(url);
    if (file.Get() == nullptr) return false;
    VARIANT none{};
    ::VariantInit(&none);
    VARIANT operation{};
    ::VariantInit(&operation);
    const WideText open("open");
    operation.vt = VT_BSTR;
    operation.bstrVal = open.Get();
    VARIANT show{};
    show.vt = VT_I4;
    show.lVal = SW_SHOWNORMAL;
    return SUCCEEDED(shell->ShellExecute(file.Get(), none, none, operation, show));
}

}  // namespace

bool OpenUrlThroughDesktopShell(const std::string& url) {
    // A thread of its own, with an apartment of its own, whatever the
    // caller's thread has set up.
    bool opened = false;
    struct Call {
        const std::string* url;
        bool* opened;
    } call{&url, &opened};
    HANDLE thread = ::CreateThread(
        nullptr, 0,
        [](void* parameter) -> DWORD {
            auto* c = static_cast<Call*>(parameter);
            if (SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
                *c->opened = ShellExecuteAsDesktop(*c->url);
                ::CoUninitialize();
            }
            return 0;
        },
        &call, 0, nullptr);
    if (thread == nullptr) return false;
    ::WaitForSingleObject(thread, INFINITE);
    ::CloseHandle(thread);
    return opened;
}

bool OpenUrlWithShellExecute(const std::string& url) {
    HINSTANCE result = ::ShellExecuteA(::GetDesktopWindow(), "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // Values of 32 and below are the launch's error codes.
    return reinterpret_cast<INT_PTR>(result) > 32;
}
