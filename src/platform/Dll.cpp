/*
 * Owns one run-time library handle, with every operating-system call going through the current
 * platform. Load first releases any library already held, then loads the file and logs the
 * outcome. GetFunctionPtr looks up names in the held module, and Unload frees it and then forgets
 * both the handle and the name. The destructor calls Unload only while something is held.
 * GetLastErrorText puts the last error into words for the log.
 */
#include "platform/Dll.h"

#include "platform/Platform.h"
#include "support/Format.h"
#include "support/Log.h"

Dll::~Dll() {
    if (module_) Unload();
}

bool Dll::Load(const char* fileName) {
    const LogScope scope("Dll::Load");
    if (module_) Unload();
    // A null file name is stored as empty, so the log lines can always print the name; the name is
    // kept even when loading fails.
    name_ = fileName ? fileName : "";
    module_ = Platform::Current().LoadModule(fileName);
    if (!module_) {
        scope.Error("Failed to load '%s', Err: '%s'", name_.c_str(), GetLastErrorText().c_str());
        return false;
    }
    scope.Trace("Loaded '%s'", name_.c_str());
    return true;
}

void* Dll::GetFunctionPtr(const char* name) {
    void* entryPoint = Platform::Current().FindEntryPoint(module_, name);
    if (!entryPoint) {
        GlobalLogScope.Error("Dll::GetFunctionPtr - failed to get Fn '%s' in dll '%s', err: '%s'", name ? name : "",
                             name_.c_str(), GetLastErrorText().c_str());
    }
    return entryPoint;
}

bool Dll::Unload() {
    const LogScope scope("Dll::Unload");
    const bool released = Platform::Current().FreeModule(module_);
    if (released) {
        scope.Trace("Unloaded '%s'", name_.c_str());
    } else {
        scope.Error("Failed to unload '%s', Err: '%s'", name_.c_str(), GetLastErrorText().c_str());
    }
    module_ = nullptr;
    name_.clear();
    return released;
}

std::string GetLastErrorText() {
    Platform& platform = Platform::Current();
    const uint32_t code = platform.GetLastError();
    const std::optional<std::string> message = platform.GetErrorMessage(code);
    // For example, code 5 with a system text gives "0x5, <text>", while code 5 with absent or
    // empty text gives just "0x5".
    std::string text = message && !message->empty() ? FormatText("0x%X, %s", code, message->c_str())
                                                    : FormatText("0x%X", code);
    // Writes the code back after the message lookup and the formatting, so a caller reading the
    // last error afterwards still sees the same code.
    platform.SetLastError(code);
    return text;
}
