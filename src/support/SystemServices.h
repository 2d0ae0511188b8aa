// What the diagnostic log and the text macros take from the operating
// system: the debugger output, the thread's last error code, the local time
// and the program's string resources. The platform provides them and
// installs itself here, so that this floor needs nothing above it.
#pragma once

#include <cstdint>
#include <string>

// Local wall-clock time, as the log file stamps its entries.
struct LocalTime {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int month = 0;
    int day = 0;
};

class SystemServices {
public:
    virtual ~SystemServices() = default;

    // The services in use; null until a platform has installed itself, and
    // then lines are dropped and strings read as empty.
    static SystemServices* Current();
    // Makes `services` current (not owned). Only while no other thread logs.
    static void Install(SystemServices* services);

    // Sends one line, already ending in a line feed, to the debugger output.
    virtual void WriteDebugString(const char* text) = 0;
    // The calling thread's last system error code.
    virtual uint32_t GetLastError() = 0;
    virtual void SetLastError(uint32_t code) = 0;
    virtual LocalTime GetLocalTime() = 0;
    // The program's string resource `id`; empty when there is none.
    virtual std::string LoadStringResource(unsigned id) = 0;
};

// The calling thread's last system error code, from the services in use; 0
// when none are installed.
uint32_t LastSystemError();
// The local time, from the services in use; all zero when none are installed.
LocalTime CurrentLocalTime();
