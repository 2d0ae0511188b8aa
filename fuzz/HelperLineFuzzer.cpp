// The dialog's reader of its helper's output, on any line: it never fails,
// reads a job's outcome only by a name it knows, and keeps the numbers it
// takes within their types. What it reads does not depend on the order of
// the fields the helper wrote.
#include "FuzzCheck.h"
#include "assign/HelperProtocol.h"

#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    const HelperLine read = ReadHelperLine(line);
    HelperLogLevel(line, "QRM");
    const nlohmann::ordered_json object = nlohmann::ordered_json::parse(line, nullptr, false);
    if (!object.is_object()) {
        FUZZ_CHECK(read.index() == 0);
        return 0;
    }
    if (const HelperOutcome* outcome = std::get_if<HelperOutcome>(&read)) {
        FUZZ_CHECK(object.at("outcome") == OutcomeName(outcome->outcome));
        // A reason comes only with the message that tells it.
        FUZZ_CHECK(outcome->failure.messageId != 0 || outcome->failure.reason.empty());
    }

    // The same object with its fields in reverse order reads the same.
    std::vector<std::pair<std::string, nlohmann::ordered_json>> fields;
    for (const auto& field : object.items()) fields.emplace_back(field.key(), field.value());
    nlohmann::ordered_json reversed = nlohmann::ordered_json::object();
    for (auto field = fields.rbegin(); field != fields.rend(); ++field) reversed[field->first] = field->second;
    FUZZ_CHECK(ReadHelperLine(reversed.dump()).index() == read.index());
    return 0;
}
