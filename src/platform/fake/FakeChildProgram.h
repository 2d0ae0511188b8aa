// A child program for tests: it "writes" the lines a test gives it, from any
// thread, and ends as the test says. What the parent did to it (closed its
// input, killed it) is recorded.
#pragma once

#include "platform/Platform.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class FakeChildProgram final : public ChildProgram {
public:
    // What the program does when its input is closed: by default nothing,
    // like a program that does not listen to it.
    std::function<void(FakeChildProgram&)> onInputClosed;

    // --- The test's side
    void WriteOutput(const std::string& line) { Write(Stream::Output, line); }
    void WriteError(const std::string& line) { Write(Stream::Error, line); }
    // Closes both streams and ends the program with `exit`.
    void End(ProgramExit exit);
    bool InputClosed() const;
    bool Killed() const;

    // --- The parent's side
    ReadStatus ReadLine(std::string& line, Stream& stream, uint32_t timeoutMs) override;
    void CloseInput() override;
    // Ends the program as SIGKILL would.
    void Kill() override;
    std::optional<ProgramExit> Wait(uint32_t timeoutMs) override;

private:
    void Write(Stream stream, const std::string& line);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::pair<Stream, std::string>> lines_;
    std::optional<ProgramExit> exit_;
    bool inputClosed_ = false;
    bool killed_ = false;
};

// A shared child for FakePlatform::onStartProgram, which hands over a
// unique_ptr: the test keeps this one to drive the program after the start.
class FakeChildHandle final : public ChildProgram {
public:
    explicit FakeChildHandle(std::shared_ptr<FakeChildProgram> child) : child_(std::move(child)) {}
    ReadStatus ReadLine(std::string& line, Stream& stream, uint32_t timeoutMs) override {
        return child_->ReadLine(line, stream, timeoutMs);
    }
    void CloseInput() override { child_->CloseInput(); }
    void Kill() override { child_->Kill(); }
    std::optional<ProgramExit> Wait(uint32_t timeoutMs) override { return child_->Wait(timeoutMs); }

private:
    std::shared_ptr<FakeChildProgram> child_;
};
