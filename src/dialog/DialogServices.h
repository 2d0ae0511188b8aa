// What the dialog takes from the operating system, handed to it at
// construction: each program's main hands in the system's own, tests hand
// in fakes. The log and the string table stay the support floor's.
#pragma once

#include "assign/JobServices.h"
#include "platform/HostNames.h"
#include "platform/Network.h"
#include "platform/OperatingSystem.h"
#include "platform/Programs.h"
#include "platform/Threads.h"
#include "platform/TickClock.h"

#include <type_traits>

struct DialogServices {
    DialogServices(Network& network, Programs& programs, HostNames& hostNames, OperatingSystem& system,
                   Threads& threads, TickClock& clock)
        : network(network), programs(programs), hostNames(hostNames), system(system), threads(threads), clock(clock) {}
    // All six from one object that provides them, such as a whole platform.
    template <typename All>
        requires(!std::is_same_v<std::remove_cv_t<All>, DialogServices>)
    explicit DialogServices(All& all) : DialogServices(all, all, all, all, all, all) {}

    // What the dialog's assignment job and its helper are handed.
    JobServices Job() const { return JobServices(network, programs, hostNames, system, threads, clock); }

    // Adapters for the proposed address, and the rights the warning names.
    Network& network;
    // The job's helper, its rights, the browser and the program's version.
    Programs& programs;
    // The socket layer's start and the local host's own address.
    HostNames& hostNames;
    // Why the job's helper could not be started, in the system's words.
    OperatingSystem& system;
    // The lookup of the local host's address and the job's worker run on
    // threads of their own.
    Threads& threads;
    // The progress bar measures time on it.
    TickClock& clock;
};
