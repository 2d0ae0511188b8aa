// Threads of the program's own.
#pragma once

#include <functional>

class Threads {
public:
    virtual ~Threads() = default;

    // Starts `body` on a new detached thread at normal priority with the
    // default stack size; false when the thread could not be created.
    virtual bool StartThread(std::function<void()> body) = 0;
};
