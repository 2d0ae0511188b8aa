/*
 * Turns the program's arguments into a CommandLine and supplies the hand-written usage page.
 * ParseCommandLine registers one CLI11 subcommand per command and binds each option straight into
 * a local CommandLine, so any field whose option is absent keeps its default from CommandLine.h.
 * Ranges are enforced by CLI11 checks, and MAC prefixes go through MacPrefixDigits, whose
 * ValidationError becomes the parse error. Help and version are found by a scan of the raw
 * arguments before any parsing, so they cannot fail. The result holds either the filled
 * CommandLine or the error text, not both.
 */
#include "cli/CommandLine.h"

#include "cli/PlatformHelp.h"

#include <CLI/CLI.hpp>

#include <cctype>

namespace {

// A MAC prefix as typed: hexadecimal digits, optionally split by ':' or '-';
// kept as upper-case digits only.
std::string MacPrefixDigits(const std::string& typed) {
    // Separators are skipped wherever they stand, even repeated, so "00:1a-2B" gives "001A2B",
    // while ":" alone leaves no digits and is refused below.
    std::string digits;
    for (char c : typed) {
        if (c == ':' || c == '-') continue;
        // The cast to unsigned char keeps std::isxdigit and std::toupper defined for bytes above
        // 127.
        if (!std::isxdigit(static_cast<unsigned char>(c))) throw CLI::ValidationError("--prefix", "not hexadecimal: " + typed);
        digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // The limit of 12 is a whole MAC's digits; 13 digits, or input made only of separators,
    // throws.
    if (digits.empty() || digits.size() > 12) throw CLI::ValidationError("--prefix", "1 to 12 hexadecimal digits: " + typed);
    return digits;
}

}  // namespace

// The page is fixed text with this system's own parts spliced in at five places: watchNeeds after
// watch, clean's text, rights, and stopping inside the exit statuses.
std::string UsageText() {
    const PlatformHelp& help = ThisSystemsHelp();
    return std::string("usage: addrix-cli [--verbose [--quiet]] COMMAND ...\n"
           "\n"
           "  set SERIAL ADDRESS [--timeout SECONDS] [--interval MS] [--json] [--stop-on-eof]\n"
           "      gives the device with serial number SERIAL (its MAC address as 12\n"
           "      hexadecimal digits) the IPv4 address ADDRESS. The address must be free\n"
           "      and on the subnet of one of this host's adapters. Restart the device\n"
           "      once the test pings are done and wait 10 seconds; the command waits\n"
           "      for the device's answer for at most SECONDS (default 1200, 20 minutes).\n"
           "      --interval MS (100 to 1000, default 1000) sends the next echo request\n"
           "      every MS milliseconds; each still waits its whole second for an answer.\n"
           "      --stop-on-eof stops the run as a stop signal would (exit 129) when\n"
           "      standard input ends: for a program that runs set as its helper.\n"
           "  batch FILE [--parallel N] [--timeout SECONDS] [--interval MS] [--report CSV] [--json]\n"
           "      does what set does for every device of FILE (\"-\": standard input), at\n"
           "      most N at once (default 32). FILE is CSV: serial,address[,label] per\n"
           "      line; '#' starts a comment line; a first line \"serial,address,...\" is\n"
           "      a header. Every line is checked first, duplicate serial numbers and\n"
           "      addresses included; on any error nothing starts. Progress goes to\n"
           "      standard output (redrawn on a terminal, one event a line otherwise),\n"
           "      then a summary. --report writes line,serial,address,label,outcome,\n"
           "      seconds,exit per device to CSV.\n"
           "  scan [--interface IF] [--max-hosts N] [--prefix HEX] [--all] [--json]\n"
           "      asks every address of the local IPv4 subnets (of IF only, with\n"
           "      --interface) with ARP, at most 500 requests a second, and lists the\n"
           "      hosts whose MAC starts with the maker's prefix (or HEX): address, MAC\n"
           "      and round-trip time. --all lists every host that answered. Subnets\n"
           "      with more than N hosts (default 1022, a /22) are refused.\n"
           "  watch [--interface IF] [--prefix HEX | --all] [--duration S] [--json]\n"
           "      listens on the local Ethernet adapters (IF only, with --interface) and\n"
           "      lists each device whose MAC starts with the maker's prefix (or HEX;\n"
           "      --all: every MAC) as it shows itself: MAC and serial number, what it\n"
           "      sent (DHCP or BOOTP request with host name, vendor class and requested\n"
           "      address; ARP probe or announcement; link-local claim; IPv6; LLDP with\n"
           "      system name; other), its address if it has one, first and last seen\n"
           "      and its number of frames. It sends nothing. On a terminal the table is\n"
           "      redrawn in place; otherwise one line (--json: object) per new\n"
           "      observation. It ends on Ctrl-C (exit 0) or after S seconds.\n") +
           help.watchNeeds +
           "  home ADDRESS [--open] [--json]\n"
           "      pings ADDRESS up to four times and prints the device's home-page URL;\n"
           "      --open also opens it in the default web browser.\n"
           "  clean\n" +
           std::string(help.clean) +
           "  --help\n"
           "      this text.\n"
           "  --version\n"
           "      the program's name and version, as the dialog's About box shows them.\n"
           "\n"
           "--json prints one JSON object a line, one per device or host, instead of the\n"
           "messages; the fields are described in the README. --verbose sends the\n"
           "diagnostic lines to standard error; with --quiet only their errors.\n" +
           help.rights +
           "\n"
           "Exit status: 0 done; 1 the tool itself failed; 2 invalid arguments or input;\n"
           "3 the address is already in use; 4 no answer from the device in time;\n" +
           help.stopping +
           " batch exits with the most serious status of\n"
           "its devices, in this order: cancelled, 1, 3, 6, 4. The outcome is written\n"
           "once the entries are removed; a closed output does not stop the command.\n";
}

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv) {
    ParsedCommandLine result;
    CommandLine line;
    // argv[0] may be null even when argc is positive, so it is read only when present.
    if (argc > 0 && argv[0]) line.program = argv[0];

    // The help text is written by hand above, so that one page describes
    // every command; the parser only recognises the flag.
    CLI::App app;
    // Called with no arguments, this removes CLI11's own help flag; -h and --help are caught by
    // the raw scan below instead.
    app.set_help_flag();
    // With Windows-style options off, an argument such as "/tmp/list.csv" stays a positional FILE
    // and is not read as an option.
    app.allow_windows_style_options(false);
    app.add_flag("-v,--verbose", line.verbose);
    // Without --verbose there are no diagnostic lines to keep quiet; the flag
    // is still taken, as scripts written before --verbose pass it.
    app.add_flag("-q,--quiet", line.quiet);
    // Zero commands is allowed here, so that the bare "-v" case reaches the "no command given"
    // error below rather than a CLI11 message.
    app.require_subcommand(0, 1);

    auto command = [&app](const char* name) {
        CLI::App* sub = app.add_subcommand(name);
        // Options of the whole program may follow the command's arguments.
        sub->fallthrough();
        return sub;
    };
    auto timing = [&line](CLI::App* sub) {
        sub->add_option("--timeout", line.timeoutSeconds)->check(CLI::Range(1u, 999999u));
        // The range runs from kMinIntervalMs to kDefaultIntervalMs, 100 to 1000, so the default is
        // also the largest interval accepted.
        sub->add_option("--interval", line.intervalMs)
            ->check(CLI::Range(CommandLine::kMinIntervalMs, CommandLine::kDefaultIntervalMs));
    };

    CLI::App* set = command("set");
    set->add_option("SERIAL", line.serialNumber)->required();
    set->add_option("ADDRESS", line.address)->required();
    timing(set);
    set->add_flag("--json", line.json);
    set->add_flag("--stop-on-eof", line.stopOnInputEnd);

    CLI::App* batch = command("batch");
    batch->add_option("FILE", line.listFile)->required();
    batch->add_option("--parallel", line.parallel)->check(CLI::Range(1u, 1024u));
    // A CLI11 check returns an empty string to accept, otherwise the message; this refuses only an
    // empty file name such as --report "".
    batch->add_option("--report", line.reportFile)->check([](const std::string& path) {
        return path.empty() ? std::string("a file name") : std::string();
    });
    timing(batch);
    batch->add_flag("--json", line.json);

    CLI::App* scan = command("scan");
    scan->add_option("--interface", line.interface)->check([](const std::string& name) {
        return name.empty() ? std::string("an interface name") : std::string();
    });
    // 1u << 24 is 16777216, the largest sweep that --max-hosts accepts.
    scan->add_option("--max-hosts", line.maxHosts)->check(CLI::Range(1u, 1u << 24));
    // The callback runs during app.parse, so a ValidationError from MacPrefixDigits reaches the
    // catch below as a CLI::Error; without --prefix, prefix stays empty.
    scan->add_option_function<std::string>("--prefix", [&line](const std::string& typed) {
        line.prefix = MacPrefixDigits(typed);
    });
    scan->add_flag("--all", line.all);
    scan->add_flag("--json", line.json);

    CLI::App* watch = command("watch");
    watch->add_option("--interface", line.interface)->check([](const std::string& name) {
        return name.empty() ? std::string("an interface name") : std::string();
    });
    CLI::Option* watchPrefix = watch->add_option_function<std::string>("--prefix", [&line](const std::string& typed) {
        line.prefix = MacPrefixDigits(typed);
    });
    // For watch, --all together with --prefix is a parse error; scan takes both.
    watch->add_flag("--all", line.all)->excludes(watchPrefix);
    watch->add_option("--duration", line.durationSeconds)->check(CLI::Range(1u, 999999u));
    watch->add_flag("--json", line.json);

    CLI::App* home = command("home");
    home->add_option("ADDRESS", line.address)->required();
    home->add_flag("--open", line.openBrowser);
    home->add_flag("--json", line.json);

    // Clean has no options; its pointer is kept only to test parsed() below.
    CLI::App* clean = command("clean");

    try {
        // Help wins over everything else on the line, however wrong the
        // rest, and the version over all but help.
        std::optional<CommandLine::Command> answered;
        // The scan looks at every raw argument, so "scan --bogus --version" answers Version, and a
        // --help given as some option's value still counts as help.
        for (int i = 1; i < argc; ++i) {
            const std::string argument = argv[i];
            if (argument == "--help" || argument == "-h") answered = CommandLine::Command::Help;
            if (argument == "--version" && answered != CommandLine::Command::Help)
                answered = CommandLine::Command::Version;
        }
        // Help and Version come back in a fresh CommandLine, so flags such as --verbose and the
        // program name are dropped with them.
        if (answered) {
            result.commandLine = CommandLine{};
            result.commandLine->command = *answered;
            return result;
        }
        app.parse(argc, argv);
    } catch (const CLI::Error& error) {
        // On a parse or validation error only the message is returned; commandLine stays empty.
        result.error = error.what();
        return result;
    }

    // At most one command can have parsed, given require_subcommand(0, 1), so the order of these
    // tests picks nothing.
    if (set->parsed()) {
        line.command = CommandLine::Command::Set;
    } else if (batch->parsed()) {
        line.command = CommandLine::Command::Batch;
    } else if (scan->parsed()) {
        line.command = CommandLine::Command::Scan;
    } else if (watch->parsed()) {
        line.command = CommandLine::Command::Watch;
    } else if (home->parsed()) {
        line.command = CommandLine::Command::Home;
    } else if (clean->parsed()) {
        line.command = CommandLine::Command::Clean;
    } else {
        // Reached when only global flags were given, for instance "addrix-cli -v".
        result.error = "no command given";
        return result;
    }
    result.commandLine = line;
    return result;
}
