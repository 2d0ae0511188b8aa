// The operating-system seam: every call the program makes into the
// operating system goes through one of the interfaces below, each for one
// concern. A Platform provides them all: the build picks the implementation
// for its OS. The rooms above the network floor are handed the interfaces
// they use at construction; each program's main hands them the system's
// own, and tests hand in fakes (platform/fake). The lower floors' static
// interfaces (the log, the probes, the subnet check, the library loader)
// reach the current platform.
#pragma once

#include "platform/TickClock.h"
#include "platform/HostNames.h"
#include "platform/Modules.h"
#include "platform/Network.h"
#include "platform/OperatingSystem.h"
#include "platform/Programs.h"
#include "platform/Threads.h"
#include "support/SystemServices.h"

class Platform : public SystemServices,
                 public OperatingSystem,
                 public TickClock,
                 public Threads,
                 public Modules,
                 public HostNames,
                 public Network,
                 public Programs {
public:
    ~Platform() override = default;

    // The platform in use: the installed one, or the operating system's own.
    static Platform& Current();
    // Makes `platform` current (not owned), for the log and the string
    // table too; null restores the system's own. Only while no other thread
    // uses the platform.
    static void Install(Platform* platform);
    // The operating system's implementation, defined by the per-OS layer.
    static Platform& System();
};
