/*
 * Keeps the installed services pointer in an atomic, stored with release and loaded with acquire,
 * so readers see the installed object fully built; the helpers fall back to 0 or zero time.
 */
#include "support/SystemServices.h"

#include <atomic>

namespace {
std::atomic<SystemServices*> installed{nullptr};
}

SystemServices* SystemServices::Current() { return installed.load(std::memory_order_acquire); }

void SystemServices::Install(SystemServices* services) { installed.store(services, std::memory_order_release); }

uint32_t LastSystemError() {
    SystemServices* services = SystemServices::Current();
    return services ? services->GetLastError() : 0;
}

LocalTime CurrentLocalTime() {
    SystemServices* services = SystemServices::Current();
    return services ? services->GetLocalTime() : LocalTime{};
}
