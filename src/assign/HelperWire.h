// The words of the helper's wire: what `addrix-cli` writes with --json, one
// object a line, and what a front end without network rights reads back
// from the helper it runs. The command line's JSON output writes with these
// names and the helper's reader reads with them, so that the two cannot
// drift apart; the outcomes' own words come from the outcome table
// (OutcomeName). Names may be added, never renamed.
#pragma once

#include <chrono>
#include <cstdint>

namespace HelperWire {

// The fields of the objects.
inline constexpr char kEvent[] = "event";
inline constexpr char kOutcome[] = "outcome";
inline constexpr char kSerial[] = "serial";
inline constexpr char kAddress[] = "address";
inline constexpr char kSeconds[] = "seconds";
inline constexpr char kExit[] = "exit";
inline constexpr char kLine[] = "line";
inline constexpr char kLabel[] = "label";
inline constexpr char kMessageId[] = "message_id";
inline constexpr char kReason[] = "reason";
inline constexpr char kUrl[] = "url";
inline constexpr char kKind[] = "kind";
inline constexpr char kDetails[] = "details";
inline constexpr char kTime[] = "time";
inline constexpr char kSeen[] = "seen";
inline constexpr char kNetworkMissingSeconds[] = "network_missing_seconds";
inline constexpr char kEntryRestored[] = "entry_restored";

// The events a run tells before its outcome, and after a time-out's.
inline constexpr char kWaitingForDevice[] = "waiting_for_device";
inline constexpr char kWaitingForNetwork[] = "waiting_for_network";
inline constexpr char kNetworkBack[] = "network_back";
inline constexpr char kNetworkSummary[] = "network_summary";
inline constexpr char kDeviceSeen[] = "device_seen";
inline constexpr char kSeenSummary[] = "seen_summary";

// The outcomes of `home`.
inline constexpr char kFound[] = "found";
inline constexpr char kNoDevice[] = "no_device";

// The command line a front end gives its helper.
inline constexpr char kVerboseOption[] = "--verbose";
inline constexpr char kSetCommand[] = "set";
inline constexpr char kHomeCommand[] = "home";
inline constexpr char kIntervalOption[] = "--interval";
inline constexpr char kTimeoutOption[] = "--timeout";
inline constexpr char kJsonOption[] = "--json";
inline constexpr char kStopOnEofOption[] = "--stop-on-eof";

// How long a run may take to finish once it is stopped: an echo in flight
// (1 s) and the removal of its neighbour entry, with room to spare. A front
// end that runs the job in its helper gives the helper this long, and more,
// before it lets it finish on its own.
inline constexpr uint32_t kStopWaitMs = 10000;

}  // namespace HelperWire
