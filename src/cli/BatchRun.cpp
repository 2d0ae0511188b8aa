#include "cli/BatchRun.h"

#include "assign/AssignmentJob.h"
#include "cli/Commands.h"
#include "cli/DeviceSeen.h"

#include <algorithm>
#include <memory>

namespace {

DeviceState::Stage StageOf(SetIPStage stage) {
    switch (stage) {
        case SetIPStage::Checking: return DeviceState::Stage::Checking;
        case SetIPStage::WaitingForDevice: return DeviceState::Stage::WaitingForDevice;
        case SetIPStage::WaitingForNetwork: return DeviceState::Stage::WaitingForNetwork;
    }
    return DeviceState::Stage::Checking;
}

// Takes the device's latest sighting into its state; true when that changed it.
bool NoteSighting(DeviceState& device, const DeviceSeenWatch& watch) {
    const std::optional<DeviceSighting> last = watch.LastChange();
    if (!last) return false;
    std::string seen = SeenText(*last);
    if (seen == device.seen) return false;
    device.seen = std::move(seen);
    return true;
}

}  // namespace

double DeviceState::Seconds(BatchClock::time_point now) const {
    if (stage == Stage::Queued) return 0;
    return std::chrono::duration<double>((stage == Stage::Done ? ended : now) - started).count();
}

BatchRun::BatchRun(std::vector<DeviceListRow> rows, BatchSettings settings) : settings_(settings) {
    for (DeviceListRow& row : rows) {
        DeviceState device;
        device.row = std::move(row);
        devices_.push_back(std::move(device));
    }
}

void BatchRun::Interrupt(int signal) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (signal_ == 0) signal_ = signal;
    }
    changed_.notify_all();
}

int BatchRun::InterruptingSignal() {
    std::lock_guard<std::mutex> lock(mutex_);
    return signal_;
}

std::vector<DeviceState> BatchRun::Run(BatchProgress& progress, bool& allStopped) {
    allStopped = true;
    // A job's outcome wakes the loop at once rather than at its next tick.
    auto wake = [this] {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            reported_ = true;
        }
        changed_.notify_all();
    };
    std::vector<std::unique_ptr<AssignmentJob>> jobs(devices_.size());
    std::vector<std::unique_ptr<DeviceSeenWatch>> watches(devices_.size());
    std::vector<size_t> running;
    size_t next = 0;

    for (;;) {
        const int signal = InterruptingSignal();
        std::vector<size_t> changed;
        for (; signal == 0 && running.size() < settings_.parallel && next < devices_.size(); ++next) {
            DeviceState& device = devices_[next];
            device.stage = DeviceState::Stage::Checking;
            device.started = BatchClock::now();
            jobs[next] = std::make_unique<AssignmentJob>(
                AssignmentJob::Callbacks{[wake](SetIPEvent) { wake(); }, [wake](SetIPStage) { wake(); }});
            jobs[next]->Start(device.row.request);
            if (settings_.watchDevices)
                watches[next] =
                    std::make_unique<DeviceSeenWatch>(device.row.request.device, [wake](const DeviceSighting&) { wake(); });
            running.push_back(next);
            changed.push_back(next);
        }

        // Which jobs end now, and why: their report, the stop signal, or their time.
        const BatchClock::time_point now = BatchClock::now();
        std::vector<std::pair<size_t, Outcome>> ending;
        for (size_t index : running) {
            DeviceState& device = devices_[index];
            AssignmentJob& job = *jobs[index];
            if (auto reported = job.Reported()) {
                ending.emplace_back(index, OutcomeOf(*reported));
            } else if (signal != 0) {
                ending.emplace_back(index, Outcome::Cancelled);
            } else if (now >= device.started + device.row.request.timeout) {
                ending.emplace_back(index, Outcome::TimedOut);
            } else if (const DeviceState::Stage stage = StageOf(job.Stage()); stage != device.stage) {
                device.stage = stage;
                changed.push_back(index);
            }
            if (watches[index] && NoteSighting(device, *watches[index])) changed.push_back(index);
        }
        // All are asked to stop first, so that their workers wind down together.
        for (const auto& end : ending) jobs[end.first]->Cancel();
        for (auto& [index, outcome] : ending) {
            DeviceState& device = devices_[index];
            AssignmentJob& job = *jobs[index];
            const bool stopped = job.Stop(AddrixCli::kStopWaitMs);
            // An outcome that came in while the job was being stopped still counts.
            if (auto reported = job.Reported()) outcome = OutcomeOf(*reported);
            if (!stopped) {
                allStopped = false;
                outcome = Outcome::Failed;
            }
            if (watches[index]) {
                watches[index]->Stop();
                NoteSighting(device, *watches[index]);
                if (outcome == Outcome::TimedOut && device.seen.empty()) device.seen = "device not seen";
                watches[index].reset();
            }
            device.stage = DeviceState::Stage::Done;
            device.outcome = outcome;
            device.ended = BatchClock::now();
            jobs[index].reset();
            running.erase(std::find(running.begin(), running.end(), index));
            changed.push_back(index);
        }
        if (signal != 0) {
            for (; next < devices_.size(); ++next) {
                devices_[next].stage = DeviceState::Stage::Done;
                devices_[next].outcome = Outcome::NotStarted;
                changed.push_back(next);
            }
        }

        progress.Update(devices_, changed, BatchClock::now());
        if (running.empty() && next == devices_.size()) break;

        BatchClock::time_point wakeAt = BatchClock::now() + BatchProgress::kTick;
        for (size_t index : running)
            wakeAt = std::min(wakeAt, devices_[index].started + devices_[index].row.request.timeout);
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_until(lock, wakeAt, [this] { return reported_ || signal_ != 0; });
        reported_ = false;
    }
    return devices_;
}
