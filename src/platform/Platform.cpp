#include "platform/Platform.h"

#include <atomic>

namespace {

std::atomic<Platform*> installed{nullptr};

// The log and the string table reach whichever platform is current when
// they are used, from the program's first line on.
class CurrentPlatformServices final : public SystemServices {
public:
    void WriteDebugString(const char* text) override { Platform::Current().WriteDebugString(text); }
    uint32_t GetLastError() override { return Platform::Current().GetLastError(); }
    void SetLastError(uint32_t code) override { Platform::Current().SetLastError(code); }
    LocalTime GetLocalTime() override { return Platform::Current().GetLocalTime(); }
    std::string LoadStringResource(unsigned id) override { return Platform::Current().LoadStringResource(id); }
};

CurrentPlatformServices currentPlatformServices;
[[maybe_unused]] const bool systemServicesInstalled = (SystemServices::Install(&currentPlatformServices), true);

}  // namespace

Platform& Platform::Current() {
    Platform* platform = installed.load(std::memory_order_acquire);
    return platform ? *platform : System();
}

void Platform::Install(Platform* platform) {
    installed.store(platform, std::memory_order_release);
}
