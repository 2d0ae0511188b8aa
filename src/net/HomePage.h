// The home-page command's probe: whether a device answers at an address,
// and the page to open when it does.
#pragma once

#include "platform/Platform.h"

#include <functional>
#include <optional>
#include <string>

class LogScope;

// Up to four echo requests of 500 ms without payload, one per window, until
// one is answered; `cancel` (may be null) ends them early, unanswered.
bool DeviceAnswersForHomePage(const char* address, CancelEvent* cancel = nullptr);
// The same through `network`, paced on `clock`, the address read by `names`.
bool DeviceAnswersForHomePage(Network& network, TickClock& clock, HostNames& names, const char* address,
                              CancelEvent* cancel = nullptr);

// "http://" followed by the address.
std::string HomePageUrl(const std::string& address);

// The home page of the device at `address`, when one answers there. Only a
// full numeric address of four fields 0 to 255 is pinged, so that a partial
// text is never looked up as a host name. Traces through `scope` what it
// found ("No contact with address", "exists", "Opening"). `answers` asks
// whether a device answers at the address; by default this process's own
// echo requests do (DeviceAnswersForHomePage).
std::optional<std::string> FindHomePage(const LogScope& scope, const std::string& address,
                                        const std::function<bool(const std::string&)>& answers = {});
