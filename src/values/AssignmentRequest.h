// What one assignment is asked to do: the device, the address it is to
// take, how often to ask it while it restarts and how long to keep trying.
// Read once from the user's texts (see net/AssignmentInput.h) and handed on
// as this value to the job.
#pragma once

#include "values/IPv4Address.h"
#include "values/MacAddress.h"

#include <chrono>
#include <cstdint>

struct AssignmentRequest {
    // Each echo request waits this long for its answer.
    static constexpr uint32_t kEchoWindowMs = 1000;
    // How long an attempt lasts before it is given up.
    static constexpr std::chrono::seconds kAttemptTime{1200};

    MacAddress device;
    IPv4Address address;
    // Between two echo requests while the job waits for the device; below
    // kEchoWindowMs the requests overlap.
    uint32_t intervalMs = kEchoWindowMs;
    std::chrono::seconds timeout = kAttemptTime;
};
