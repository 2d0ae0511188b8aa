/*
 * Checks SignalWatcher in three ways. In-process, the watcher's callback gets each termination
 * signal the process sends itself, and the signals are not left blocked once the watcher is gone.
 * In a forked child, every catchable signal whose default would end the process is reported
 * through a pipe and leaves the child running. IgnoreClosedOutput makes a write to a pipe with no
 * reader fail with EPIPE. Pipes and a condition variable carry each report to the waiting test, so
 * every step either sees its signal or fails after kGenerousWait instead of hanging.
 */
#include "platform/SignalWatcher.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

constexpr std::chrono::seconds kGenerousWait{20};

TEST(SignalWatcherTest, ReportsEachSignalOnItsThreadAndUnblocksThemAfterwards) {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<int> received;
    {
        // The callback takes the same mutex the loop below waits on, because the test reads
        // `received` while reports may still come in.
        SignalWatcher watcher([&](int signal) {
            std::lock_guard<std::mutex> lock(mutex);
            received.push_back(signal);
            arrived.notify_all();
        });
        for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
            ::kill(::getpid(), signal);
            std::unique_lock<std::mutex> lock(mutex);
            // Checking the last entry, not just non-emptiness, keeps the previous signal's report
            // from satisfying this wait; the predicate is also tested before sleeping, so a notify
            // that came before the wait is not lost.
            auto reported = [&] { return !received.empty() && received.back() == signal; };
            ASSERT_TRUE(arrived.wait_for(lock, kGenerousWait, reported));
        }
    }
    // The watcher was destroyed at the closing brace, so nothing more can be appended; a duplicate
    // report would also fail here.
    EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGINT, SIGHUP, SIGQUIT}));
    sigset_t blocked;
    // A null new set makes this only read the calling thread's current mask.
    pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) EXPECT_FALSE(sigismember(&blocked, signal)) << signal;
}

// Another process asks a watching process to stop with every signal that
// would otherwise end it: each one reaches the watcher, none ends the
// process, and the watcher's own wake-up on destruction is none of them.
TEST(SignalWatcherTest, EveryCatchableSignalThatWouldEndTheProcessIsAStopRequest) {
    const int signals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGUSR1,  SIGUSR2, SIGALRM,  SIGVTALRM,
                           SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR,   SIGSTKFLT, SIGABRT, SIGTRAP,
                           SIGSYS,  SIGRTMIN, SIGRTMIN + 5, SIGRTMAX};
    // `ready` tells the parent the child's watcher is in place before the first kill; `reports`
    // carries each reported signal number as a raw int.
    int ready[2], reports[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(reports), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        {
            // The `(void)!` discards write's result without a warning; a 4-byte write to a pipe is
            // atomic, so the parent always reads whole ints.
            SignalWatcher watcher([&](int signal) { (void)!::write(reports[1], &signal, sizeof signal); });
            (void)!::write(ready[1], "r", 1);
            // Long enough for every signal; the parent kills it sooner.
            ::sleep(60);
        }
        ::_exit(0);
    }
    char byte = 0;
    // Blocking here until the child is ready matters: a signal sent before the watcher exists
    // would take its default action and end the child.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    for (int signal : signals) {
        SCOPED_TRACE(signal);
        ASSERT_EQ(::kill(child, signal), 0);
        pollfd report{reports[0], POLLIN, 0};
        // poll returns 1 when the one descriptor is readable and 0 on timeout, so a lost report
        // fails instead of leaving the read below blocked.
        ASSERT_EQ(::poll(&report, 1, static_cast<int>(std::chrono::milliseconds(kGenerousWait).count())), 1);
        int received = 0;
        ASSERT_EQ(::read(reports[0], &received, sizeof received), static_cast<ssize_t>(sizeof received));
        EXPECT_EQ(received, signal);
    }
    int status = 0;
    // With WNOHANG, waitpid returns 0 only while the child still runs; if any signal had ended it,
    // the child's pid comes back instead.
    EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0) << "a signal ended the watching process";
    ::kill(child, SIGKILL);
    // SIGKILL cannot be caught, so the child ends here despite its watcher; it is then reaped.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    for (int end : {ready[0], ready[1], reports[0], reports[1]}) ::close(end);
}

TEST(SignalWatcherTest, WritingToAClosedOutputFailsInsteadOfEndingTheProcess) {
    // The prior SIGPIPE disposition is saved and restored at the end, so the change does not carry
    // into later tests.
    struct sigaction previous {};
    ::sigaction(SIGPIPE, nullptr, &previous);
    IgnoreClosedOutput();
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    // Cleared first so the EPIPE checked below can only come from this write.
    errno = 0;
    EXPECT_EQ(::write(ends[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    ::close(ends[1]);
    ::sigaction(SIGPIPE, &previous, nullptr);
}

}  // namespace
