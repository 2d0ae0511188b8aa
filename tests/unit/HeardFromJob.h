// What a job's callbacks told, recorded on the job's own thread.
#pragma once

#include "assign/AssignmentJob.h"

#include <mutex>
#include <vector>

struct HeardFromJob {
    // Callbacks that record into this object, which must outlive the job.
    AssignmentJob::Callbacks Recording() {
        return {[this](SetIPEvent event) {
                    std::lock_guard<std::mutex> lock(mutex);
                    outcomes.push_back(event);
                },
                [this](SetIPStage stage) {
                    std::lock_guard<std::mutex> lock(mutex);
                    stages.push_back(stage);
                }};
    }
    std::vector<SetIPEvent> Outcomes() {
        std::lock_guard<std::mutex> lock(mutex);
        return outcomes;
    }

    std::mutex mutex;
    std::vector<SetIPEvent> outcomes;
    std::vector<SetIPStage> stages;
};
