// Modules for tests that override only what they need: no library loads.
#pragma once

#include "platform/Modules.h"

class FakeModules : public Modules {
public:
    void* LoadModule(const char*) override { return nullptr; }
    void* FindEntryPoint(void*, const char*) override { return nullptr; }
    bool FreeModule(void*) override { return false; }
};
