// What addrix-cli's commands take from the operating system, handed to each
// by the program's main, which picks the system's own; tests hand in fakes.
// The log, the last error code and the string table stay the support
// floor's.
#pragma once

#include "assign/JobServices.h"
#include "platform/HostNames.h"
#include "platform/Network.h"
#include "platform/OperatingSystem.h"
#include "platform/Programs.h"
#include "platform/Threads.h"
#include "platform/TickClock.h"

#include <type_traits>

struct CliServices {
    CliServices(Network& network, Programs& programs, HostNames& hostNames, OperatingSystem& system, Threads& threads,
                TickClock& clock)
        : network(network), programs(programs), hostNames(hostNames), system(system), threads(threads), clock(clock) {}
    // All six from one object that provides them, such as a whole platform.
    template <typename All>
        requires(!std::is_same_v<std::remove_cv_t<All>, CliServices>)
    explicit CliServices(All& all) : CliServices(all, all, all, all, all, all) {}

    // What the assignment jobs of set and batch are handed.
    JobServices Job() const { return JobServices(network, programs, hostNames, system, threads, clock); }

    // The rights, the probes, the neighbour table, the sweeps and the frames.
    Network& network;
    // The program's version, the browser, and giving up the rights before it.
    Programs& programs;
    // The socket layer's start and the reading of the adapters' addresses.
    HostNames& hostNames;
    // What an error code means.
    OperatingSystem& system;
    Threads& threads;
    // The home page's echo requests are paced on it.
    TickClock& clock;
};
