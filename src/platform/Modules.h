// Libraries loaded at run time and their entry points.
#pragma once

class Modules {
public:
    virtual ~Modules() = default;

    // Null on failure, with the last error set.
    virtual void* LoadModule(const char* fileName) = 0;
    virtual void* FindEntryPoint(void* module, const char* name) = 0;
    // False on failure, with the last error set.
    virtual bool FreeModule(void* module) = 0;
};
