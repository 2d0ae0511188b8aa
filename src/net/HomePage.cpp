/*
 * Decides whether a device answers echo requests at an address and, if it does, which page to open
 * for it. FindHomePage first requires a full numeric address. It then asks the `answers` callback,
 * or a run of up to four pings when that is empty, traces the outcome and builds the http URL.
 */
#include "net/HomePage.h"

#include "net/AssignmentInput.h"
#include "net/Zorvel.h"
#include "support/Log.h"

#include <algorithm>

namespace {
constexpr int kHomePagePings = 4;
constexpr uint32_t kHomePagePingTimeoutMs = 500;
}  // namespace

bool DeviceAnswersForHomePage(const char* address, CancelEvent* cancel) {
    Platform& platform = Platform::Current();
    return DeviceAnswersForHomePage(platform, platform, platform, address, cancel);
}

bool DeviceAnswersForHomePage(Network& network, TickClock& clock, HostNames& names, const char* address,
                              CancelEvent* cancel) {
    // Each unanswered Ping returns only after its 500 ms window has passed, so four misses take
    // about two seconds.
    for (int ping = 0; ping < kHomePagePings; ++ping) {
        // Checked before each ping, so a cancel stops the series between requests and reports no
        // answer.
        if (cancel && cancel->IsFired()) return false;
        if (Zorvel::Ping(network, clock, names, address, kHomePagePingTimeoutMs, 0, cancel)) return true;
    }
    return false;
}

std::string HomePageUrl(const std::string& address) { return "http://" + address; }

std::optional<std::string> FindHomePage(const LogScope& scope, const std::string& address,
                                        const std::function<bool(const std::string&)>& answers) {
    const std::optional<AddressFields> fields = AddressFieldsFromText(address);
    // A field such as 256 fails this test, so that address is never pinged and is traced as no
    // contact.
    const bool numeric = fields && std::all_of(fields->begin(), fields->end(), [](const std::optional<int>& field) {
                             return *field >= 0 && *field <= 255;
                         });
    const bool answered =
        numeric && (answers ? answers(address) : DeviceAnswersForHomePage(address.c_str()));
    if (!answered) {
        scope.Trace("No contact with address '%s'", address.c_str());
        return std::nullopt;
    }
    scope.Trace("'%s' exists", address.c_str());
    std::string url = HomePageUrl(address);
    scope.Trace("Opening '%s'", url.c_str());
    return url;
}
