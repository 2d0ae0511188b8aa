// The system's millisecond clock, and waits that nothing wakes.
#pragma once

#include <cstdint>

class TickClock {
public:
    virtual ~TickClock() = default;

    // Milliseconds since some fixed point; wraps at 2^32.
    virtual uint32_t GetTickCount() = 0;
    // Waits `milliseconds` without any way to be woken.
    virtual void Sleep(uint32_t milliseconds) = 0;
};
