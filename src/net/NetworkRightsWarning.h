// The warning for a process that lacks network rights it needs.
#pragma once

#include "platform/Network.h"
#include "platform/OperatingSystem.h"
#include "platform/Programs.h"

#include <string>

// Names the missing rights and how to grant them to `program`; empty when
// nothing that is needed is missing. Neighbour changes count only when
// `needsNeighbours` is true.
std::string NetworkRightsWarning(const NetworkRights& rights, bool needsNeighbours, const std::string& program);

// Why the system refused a change of the neighbour table, from its error
// `code`: a missing right is the elevation a system grants by its token
// (Windows), or, on Linux, the group addrix where the program is the
// installed one (under /usr) and the capability for a build tree; anything
// else is told in the system's own words.
std::string RefusalReason(uint32_t code, OperatingSystem& system, Network& network, Programs& programs);
