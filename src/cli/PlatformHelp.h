// The parts of addrix-cli's help page and messages that differ between
// operating systems: the rights it needs and how to get them, how a run is
// stopped, and how its neighbour entries are recognised. Each system's
// texts are in a file of their own (linux/, windows/), which the build picks.
#pragma once

struct PlatformHelp {
    // The description of `clean`, indented as the page's commands are.
    const char* clean;
    // Which rights the commands need, and how to run with them.
    const char* rights;
    // The exit status of a run that was stopped, and what stops it.
    const char* stopping;
    // What an ARP sweep needs, for the message of a sweep that could not be made.
    const char* sweepNeeds;
    // The end of `watch`'s description: what it needs, where it is offered.
    const char* watchNeeds;
};

const PlatformHelp& ThisSystemsHelp();
