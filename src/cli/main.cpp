// addrix-cli: gives a device its first IPv4 address from the command line,
// on the same core as the dialog, for scripts and headless machines.
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/Scan.h"
#include "cli/Watch.h"
#include "platform/Platform.h"
#include "platform/SignalWatcher.h"
#include "platform/Terminal.h"
#include "support/Log.h"
#include "support/Macros.h"
#include "support/StringIds.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>

namespace {

int Run(int argc, char** argv) {
    // The one place that picks the system's own services; every command is
    // handed them.
    const CliServices services(Platform::System());
    ParsedCommandLine parsed = ParseCommandLine(argc, argv);
    if (!parsed.commandLine) {
        std::cerr << "addrix-cli: " << parsed.error << "\n\n" << UsageText();
        return kExitInvalidInput;
    }
    const CommandLine& line = *parsed.commandLine;
    if (line.command == CommandLine::Command::Help) {
        std::cout << UsageText();
        return kExitDone;
    }
    if (line.command == CommandLine::Command::Version) return AddrixCli::Version(services.programs, std::cout);

    // As the dialog's start-up does: module tag "QRM", no log file; the
    // debugger output (here standard error) only when asked for.
    const int diagnosticLevel = !line.verbose ? 0 : line.quiet ? kLogError : kLogDebug;
    Log::Instance().Configure("QRM", diagnosticLevel, 0, nullptr, nullptr);
    if (!services.hostNames.StartSockets()) {
        std::cerr << LoadStoredText(kIdsSocketsNotStarted) << "\n";
        return kExitToolFailure;
    }
    switch (line.command) {
        case CommandLine::Command::Set: return AddrixCli::Set(services, line, std::cout, std::cerr);
        case CommandLine::Command::Batch:
            return AddrixCli::Batch(services, line, std::cin, std::cout, std::cerr, StandardOutputIsTerminal());
        case CommandLine::Command::Home: return AddrixCli::Home(services, line, std::cout, std::cerr);
        case CommandLine::Command::Scan: return AddrixCli::Scan(services, line, std::cout, std::cerr);
        case CommandLine::Command::Clean: return AddrixCli::Clean(services, line, std::cout, std::cerr);
        case CommandLine::Command::Watch:
            return AddrixCli::Watch(services, line, std::cout, std::cerr,
                                    StandardOutputIsTerminal() ? std::max(StandardOutputColumns(), 1u) : 0);
        case CommandLine::Command::Help:
        case CommandLine::Command::Version: break;
    }
    std::cout << UsageText();
    return kExitDone;
}

}  // namespace

int main(int argc, char** argv) {
    // A closed output must not end the program before it has removed its
    // neighbour entry: writes then fail, and the work goes on.
    IgnoreClosedOutput();
    int status = kExitToolFailure;
    try {
        status = Run(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "addrix-cli: " << error.what() << "\n";
    }
    // A job given up with Destroy is deleted by its own worker, which may
    // still be doing so: end without running static destructors, so that
    // the log it writes to stays intact until the process is gone.
    std::cout.flush();
    std::cerr.flush();
    std::_Exit(status);
}
