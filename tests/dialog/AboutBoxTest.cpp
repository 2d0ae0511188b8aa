/*
 * Checks that InitAboutBox fills an About template's caption and version text from the string
 * table and the program's file version record. AboutWindow holds both texts and offers versionText
 * as its single child through a reference, so whatever InitAboutBox writes to that child lands in
 * versionText. Each VersionCase pairs a version record, or none, with the text it must produce.
 */
#include "dialog/AboutBox.h"

#include "platform/fake/FakePlatform.h"
#include "platform/fake/FakePrograms.h"
#include "support/MacroWindow.h"

#include <gtest/gtest.h>

namespace {

// The About box's template: its caption and its one text.
class AboutWindow : public MacroWindow {
public:
    std::string Text() const override { return caption; }
    void SetText(const std::string& text) override { caption = text; }
    // Each visit builds a new child whose text_ refers to versionText; the child exists only
    // during the call, so a visitor must not keep a reference to it.
    void ForEachChild(const std::function<void(MacroWindow&)>& visit) override {
        struct Child : MacroWindow {
            explicit Child(std::string& text) : text_(text) {}
            std::string Text() const override { return text_; }
            void SetText(const std::string& text) override { text_ = text; }
            void ForEachChild(const std::function<void(MacroWindow&)>&) override {}
            std::string& text_;
        } child(versionText);
        visit(child);
    }
    std::string caption = "About APP_NAME";
    std::string versionText = "APP_NAME VERSION";
};

struct VersionCase {
    std::optional<FileVersion> version;
    const char* text;
};

// A program that carries the case's version record.
class VersionedProgram : public FakePrograms {
public:
    explicit VersionedProgram(std::optional<FileVersion> version) : version_(version) {}
    // Returns the case's record as given, so the no-record case reaches InitAboutBox as an empty
    // optional.
    std::optional<FileVersion> GetFileVersion() override { return version_; }

private:
    std::optional<FileVersion> version_;
};

class AboutBoxText : public ::testing::TestWithParam<VersionCase> {};

TEST_P(AboutBoxText, NamesTheApplicationAndItsVersion) {
    ScopedFakePlatform strings;  // the application's name comes from the string table
    VersionedProgram program(GetParam().version);
    AboutWindow window;
    InitAboutBox(window, program);
    EXPECT_EQ(window.caption, "About TARVIK Addrix");
    EXPECT_EQ(window.versionText, GetParam().text);
}

// Minor is padded to two digits and build and revision to three, while wider numbers print in
// full: 2.10.1234.7 gives 2.10.1234.007, and a missing record gives zeros in every field.
INSTANTIATE_TEST_SUITE_P(Versions, AboutBoxText,
                         ::testing::Values(VersionCase{FileVersion{1, 0, 5, 0}, "TARVIK Addrix 1.00.005.000"},
                                           VersionCase{FileVersion{2, 10, 1234, 7}, "TARVIK Addrix 2.10.1234.007"},
                                           VersionCase{std::nullopt, "TARVIK Addrix 0.00.000.000"}));

}  // namespace
