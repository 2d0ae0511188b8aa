// What `addrix-cli set` shows of its one device, as the supervisor that runs
// it tells it: each change of the network and each sighting of the device
// while it waits (a line, with --json an object), then the outcome, once the
// job has ended and removed its entry, and after a time-out what the network
// did and whether the device was seen. Where frames cannot be watched it
// says so once, on the error output.
#pragma once

#include "cli/BatchRun.h"

#include <functional>
#include <ostream>
#include <string>

class LogScope;

class SetOutput final : public BatchProgress {
public:
    // `stopSignal` tells the signal that stopped the run (0: none).
    SetOutput(const LogScope& log, bool json, std::ostream& out, std::ostream& err, std::function<int()> stopSignal);

    std::optional<std::chrono::milliseconds> Tick() const override { return std::nullopt; }
    void Update(const std::vector<DeviceState>& devices, const std::vector<size_t>& changed,
                BatchClock::time_point now) override;

    // The exit status of the run, once its outcome was told.
    int ExitStatus() const { return status_; }

private:
    void TellStage(const DeviceState& device, BatchClock::time_point now);
    void TellOutcome(const DeviceState& device);

    const LogScope& log_;
    bool json_;
    std::ostream& out_;
    std::ostream& err_;
    std::function<int()> stopSignal_;
    bool toldUnwatched_ = false;
    DeviceState::Stage shown_ = DeviceState::Stage::Checking;
    std::string toldSeen_;
    int status_ = 0;
};
