// The helper's wire, end to end within one process: what addrix-cli writes
// with --json goes through the reader a front end without network rights
// uses, and what that front end asks of its helper goes through the
// helper's own argument parser. A name changed on one side only fails here.
#include "assign/HelperProtocol.h"
#include "assign/HelperWire.h"
#include "cli/JsonOutput.h"

#include "cli/ParseArguments.h"

#include <gtest/gtest.h>

namespace {

const std::string kSerial = "02C0A7A1B2C3";
const std::string kAddress = "192.168.1.90";

// Each event the writer tells, as the reader takes it: a stage, the network
// summary, or nothing for the events a front end has no use for.
TEST(HelperWireTest, EachEventTheWriterTellsIsReadAsItsOwn) {
    struct Case {
        std::string line;
        size_t kind;  // the variant's index: 0 nothing, 1 stage, 2 outcome, 3 network summary, 4 home answer
        std::optional<SetIPStage> stage;
    } cases[] = {
        {NetworkEventJson(HelperWire::kWaitingForDevice, kSerial, kAddress, 2.1), 1, SetIPStage::WaitingForDevice},
        {NetworkEventJson(HelperWire::kWaitingForNetwork, kSerial, kAddress, 3.0), 1, SetIPStage::WaitingForNetwork},
        {NetworkEventJson(HelperWire::kNetworkBack, kSerial, kAddress, 4.0), 1, SetIPStage::WaitingForDevice},
        {NetworkSummaryJson(kSerial, 1.5, 2), 3, std::nullopt},
        {SeenEventJson(kSerial, {"ARP probe", "", "09:15:02"}), 0, std::nullopt},
        {SeenSummaryJson(kSerial, SeenRecord{"DHCP request", "discover", "09:15:02"}), 0, std::nullopt},
        {SeenSummaryJson(kSerial, std::nullopt), 0, std::nullopt},
        {HomeJson(kAddress, true, 0), 4, std::nullopt},
        {HomeJson(kAddress, false, 5), 4, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const HelperLine read = ReadHelperLine(c.line);
        ASSERT_EQ(read.index(), c.kind);
        if (c.stage) {
            EXPECT_EQ(std::get<HelperStage>(read).stage, *c.stage);
        }
    }
    const HelperNetworkSummary summary = std::get<HelperNetworkSummary>(ReadHelperLine(NetworkSummaryJson(kSerial, 1.5, 2)));
    EXPECT_EQ(summary.report.missingMs, 1500u);
    EXPECT_EQ(summary.report.restoredEntries, 2u);
    EXPECT_TRUE(std::get<HelperHomeAnswer>(ReadHelperLine(HomeJson(kAddress, true, 0))).found);
    EXPECT_FALSE(std::get<HelperHomeAnswer>(ReadHelperLine(HomeJson(kAddress, false, 5))).found);
}

// Every outcome of the table, with its exit status and, for a failure that
// says why, its message and reason, comes back as written.
TEST(HelperWireTest, EachOutcomeTheWriterTellsIsReadAsItsOwn) {
    for (Outcome outcome : {Outcome::Assigned, Outcome::InUse, Outcome::TimedOut, Outcome::Failed,
                            Outcome::AddressHeld, Outcome::Cancelled, Outcome::NotStarted}) {
        for (const std::optional<SetIPFailure>& failure :
             {std::optional<SetIPFailure>{}, std::optional<SetIPFailure>{SetIPFailure{213, "The system refused"}},
              std::optional<SetIPFailure>{SetIPFailure{217, ""}}}) {
            const int status = ExitStatusFor(outcome, 15);
            const std::string line = DeviceJson({kSerial, kAddress, outcome, status, 9.5, std::nullopt, std::nullopt,
                                                 outcome == Outcome::Failed ? failure : std::nullopt});
            SCOPED_TRACE(line);
            const HelperLine read = ReadHelperLine(line);
            ASSERT_TRUE(std::holds_alternative<HelperOutcome>(read));
            const HelperOutcome& told = std::get<HelperOutcome>(read);
            EXPECT_EQ(told.outcome, outcome);
            EXPECT_EQ(told.exitStatus, status);
            const SetIPFailure expected = outcome == Outcome::Failed ? failure.value_or(SetIPFailure{}) : SetIPFailure{};
            EXPECT_EQ(told.failure.messageId, expected.messageId);
            EXPECT_EQ(told.failure.reason, expected.reason);
        }
    }
}

// The command lines a front end gives its helper are the helper's own.
TEST(HelperWireTest, TheHelpersArgumentsAreReadByItsOwnParser) {
    AssignmentRequest request;
    request.device = *MacAddress::FromSerialNumber(kSerial.c_str());
    const uint8_t address[4] = {192, 168, 1, 90};
    request.address = IPv4Address::FromBytes(address);
    request.intervalMs = 250;

    std::vector<std::string> set = HelperSetArguments(request);
    std::vector<const char*> arguments;
    for (const std::string& argument : set) arguments.push_back(argument.c_str());
    ParsedCommandLine parsed = ParseArguments(arguments);
    ASSERT_TRUE(parsed.commandLine) << parsed.error;
    EXPECT_EQ(parsed.commandLine->command, CommandLine::Command::Set);
    EXPECT_EQ(parsed.commandLine->serialNumber, kSerial);
    EXPECT_EQ(parsed.commandLine->address, kAddress);
    EXPECT_EQ(parsed.commandLine->intervalMs, 250u);
    EXPECT_EQ(std::chrono::seconds(parsed.commandLine->timeoutSeconds), request.timeout + kHelperGrace);
    EXPECT_TRUE(parsed.commandLine->json);
    EXPECT_TRUE(parsed.commandLine->stopOnInputEnd);
    EXPECT_TRUE(parsed.commandLine->verbose);

    std::vector<std::string> home = HelperHomeArguments(kAddress);
    arguments.clear();
    for (const std::string& argument : home) arguments.push_back(argument.c_str());
    parsed = ParseArguments(arguments);
    ASSERT_TRUE(parsed.commandLine) << parsed.error;
    EXPECT_EQ(parsed.commandLine->command, CommandLine::Command::Home);
    EXPECT_EQ(parsed.commandLine->address, kAddress);
    EXPECT_TRUE(parsed.commandLine->json);
    EXPECT_FALSE(parsed.commandLine->openBrowser);
}

}  // namespace
