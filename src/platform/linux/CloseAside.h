// Closes the last descriptor of a socket whose release the kernel makes
// wait: on releasing a packet socket it waits for an RCU grace period, a
// few milliseconds when idle and tens under load, whether the program
// closes the socket or ends with it open. A process of its own, started at
// the first such close and ending with the program, makes those last closes,
// so that the program goes on, or ends, at once.
#pragma once

// Takes `fd`. Where that process cannot be had, closes it here and waits.
void CloseAside(int fd);
