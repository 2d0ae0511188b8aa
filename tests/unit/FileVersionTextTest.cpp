/*
 * Checks GetFileVersionText, which takes a program's four-number version record and formats it.
 * The first number is kept as is, the second padded to two digits, and the third and fourth to
 * three. Wider values stay whole, as 1234 and 65535 show. A program with no version record gives
 * 0.00.000.000.
 */
#include "net/FileVersionText.h"

#include "platform/fake/FakePrograms.h"

#include <gtest/gtest.h>

namespace {

struct VersionCase {
    std::optional<FileVersion> version;
    const char* text;
};

// Lets gtest name a failing parameter by its expected text.
std::ostream& operator<<(std::ostream& out, const VersionCase& c) { return out << c.text; }

// A program that carries the case's version record.
class VersionedProgram : public FakePrograms {
public:
    explicit VersionedProgram(std::optional<FileVersion> version) : version_(version) {}
    std::optional<FileVersion> GetFileVersion() override { return version_; }

private:
    std::optional<FileVersion> version_;
};

class FileVersionTextTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(FileVersionTextTest, FormatsTheFourNumbers) {
    VersionedProgram program(GetParam().version);
    EXPECT_EQ(GetFileVersionText(program), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Versions, FileVersionTextTest,
                         ::testing::Values(VersionCase{FileVersion{1, 0, 5, 0}, "1.00.005.000"},
                                           VersionCase{FileVersion{2, 10, 1234, 7}, "2.10.1234.007"},
                                           VersionCase{FileVersion{65535, 65535, 65535, 65535},
                                                       "65535.65535.65535.65535"},
                                           VersionCase{std::nullopt, "0.00.000.000"}));

}  // namespace
