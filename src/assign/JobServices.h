// What an assignment job takes from the operating system, handed to it at
// construction: each program's main hands in the system's own, tests hand
// in fakes. The log, the last error code and the string table stay the
// support floor's.
#pragma once

#include "platform/HostNames.h"
#include "platform/Network.h"
#include "platform/OperatingSystem.h"
#include "platform/Programs.h"
#include "platform/Threads.h"
#include "platform/TickClock.h"

#include <type_traits>

struct JobServices {
    JobServices(Network& network, Programs& programs, HostNames& hostNames, OperatingSystem& system, Threads& threads,
                TickClock& clock)
        : network(network), programs(programs), hostNames(hostNames), system(system), threads(threads), clock(clock) {}
    // All six from one object that provides them, such as a whole platform.
    template <typename All>
        requires(!std::is_same_v<std::remove_cv_t<All>, JobServices>)
    explicit JobServices(All& all) : JobServices(all, all, all, all, all, all) {}

    // The probes, the neighbour table, the address lock and the echo series.
    Network& network;
    // The helper program that runs a job for a front end without rights.
    Programs& programs;
    // The lookup of an address given as a host name.
    HostNames& hostNames;
    // What an error code means, for the reason a job failed.
    OperatingSystem& system;
    // The job's worker and the reader of its helper's output.
    Threads& threads;
    // The job measures how long the network was gone.
    TickClock& clock;
};
