#include "platform/Terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

unsigned StandardOutputColumns() {
    winsize size{};
    return ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}
