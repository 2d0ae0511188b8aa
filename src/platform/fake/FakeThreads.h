// Threads for tests that override only what they need: no thread can be
// started.
#pragma once

#include "platform/Threads.h"

class FakeThreads : public Threads {
public:
    bool StartThread(std::function<void()>) override { return false; }
};
