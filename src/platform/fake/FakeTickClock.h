// A clock that a test sets: it stands still until the test moves it, and a
// Sleep moves it by the time slept, at once.
#pragma once

#include "platform/TickClock.h"

#include <atomic>

class FakeTickClock : public TickClock {
public:
    uint32_t GetTickCount() override { return ticks; }
    void Sleep(uint32_t milliseconds) override { ticks += milliseconds; }

    std::atomic<uint32_t> ticks{0};  // read by workers, set by tests
};
