// The network rights of a process, and how the system grants them.
#pragma once

// What the process may do on the network without further rights.
struct NetworkRights {
    // How a system grants the rights that are missing.
    enum class Grant {
        Capabilities,  // to the program, one capability per right (Linux)
        Elevation,     // to the whole process, by an elevated token (Windows)
    };
    bool canSendEcho = true;
    bool canChangeNeighbours = true;
    Grant grant = Grant::Capabilities;
    // ARP probes need a packet socket of their own.
    bool canProbeArp = true;
};
