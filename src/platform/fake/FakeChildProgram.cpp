/*
 * Implements a test child program whose state sits behind one mutex: the test's Write and End
 * calls fill a line queue and set the exit, and each notifies one condition variable on which
 * ReadLine and Wait sleep until their timeouts. Once an exit is set, later writes and ends are
 * dropped. ReadLine still hands out lines queued before the end, and reports Ended only once the
 * queue is empty.
 */
#include "platform/fake/FakeChildProgram.h"

#include <chrono>

void FakeChildProgram::Write(Stream stream, const std::string& line) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A line written after the end is dropped, as a closed stream takes nothing more.
        if (exit_) return;
        lines_.emplace_back(stream, line);
    }
    changed_.notify_all();
}

void FakeChildProgram::End(ProgramExit exit) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (exit_) return;
        exit_ = exit;
    }
    changed_.notify_all();
}

bool FakeChildProgram::InputClosed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return inputClosed_;
}

bool FakeChildProgram::Killed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return killed_;
}

ChildProgram::ReadStatus FakeChildProgram::ReadLine(std::string& line, Stream& stream, uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !lines_.empty() || exit_; });
    if (!lines_.empty()) {
        stream = lines_.front().first;
        line = lines_.front().second;
        lines_.pop_front();
        return ReadStatus::Line;
    }
    return exit_ ? ReadStatus::Ended : ReadStatus::TimedOut;
}

void FakeChildProgram::CloseInput() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only the first close runs the hook.
        if (inputClosed_) return;
        inputClosed_ = true;
    }
    // The hook runs outside the lock, so it may call End or Write on this same program.
    if (onInputClosed) onInputClosed(*this);
}

void FakeChildProgram::Kill() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        killed_ = true;
    }
    // If the program had already ended, End keeps that earlier exit, though killed_ is still set.
    End(ProgramExit{true, 9});  // SIGKILL
}

std::optional<ProgramExit> FakeChildProgram::Wait(uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return exit_.has_value(); });
    return exit_;
}
