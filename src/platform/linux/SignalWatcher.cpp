// The stop requests, blocked and taken with sigwaitinfo on a thread of the
// watcher's own.
#include "platform/SignalWatcher.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

// Every signal whose default action ends the process and that a handler may
// take, but for those the kernel raises for a fault of the process itself
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL): blocking those would not hold a real
// fault back, only reset its handler, and a crash must stay a crash. SIGPIPE
// is left to IgnoreClosedOutput. SIGABRT, SIGTRAP and SIGSYS are ours only
// when sent: the kernel forces a breakpoint's or a seccomp filter's through
// any mask, and abort() unblocks it in its own thread.
sigset_t WatchedSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                       SIGXFSZ, SIGIO, SIGPWR, SIGSTKFLT, SIGABRT, SIGTRAP, SIGSYS})
        sigaddset(&signals, signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&signals, signal);
    return signals;
}

// What the destructor sends the watcher's thread to end it; from anyone
// else it is a stop request like the others.
constexpr int kWakeSignal = SIGUSR1;

}  // namespace

struct SignalWatcher::State {
    explicit State(std::function<void(int)> onSignal) : onSignal(std::move(onSignal)) {}

    void Watch() {
        const sigset_t signals = WatchedSignals();
        for (;;) {
            siginfo_t info{};
            const int number = sigwaitinfo(&signals, &info);
            if (number < 0) continue;
            // The kernel fills in the sender of kill and tgkill: only this
            // process sends from its own pid.
            const bool ownSend = info.si_code == SI_USER || info.si_code == SI_TKILL;
            const bool wake = number == kWakeSignal && ownSend && info.si_pid == ::getpid();
            if (wake && stopping.load()) return;
            if (!wake) onSignal(number);
        }
    }

    std::function<void(int)> onSignal;
    sigset_t previousMask;
    std::atomic<bool> stopping{false};
    std::thread thread;
};

SignalWatcher::SignalWatcher(std::function<void(int)> onSignal)
    : state_(std::make_unique<State>(std::move(onSignal))) {
    sigset_t signals = WatchedSignals();
    pthread_sigmask(SIG_BLOCK, &signals, &state_->previousMask);
    state_->thread = std::thread([state = state_.get()] { state->Watch(); });
}

SignalWatcher::~SignalWatcher() {
    state_->stopping.store(true);
    pthread_kill(state_->thread.native_handle(), kWakeSignal);
    state_->thread.join();
    pthread_sigmask(SIG_SETMASK, &state_->previousMask, nullptr);
}

void IgnoreClosedOutput() { ::signal(SIGPIPE, SIG_IGN); }
