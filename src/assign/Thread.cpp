/*
 * Runs an object's Run on a worker thread of its own and ties the object's lifetime to that
 * thread. Start resets the three events, starts the worker and waits until it has set
 * startedEvent. When Run returns, the worker sets stoppedEvent and then waits on destroyEvent,
 * which Destroy sets, before deleting the object itself. WaitForStoped lets the owner wait for Run
 * to return before giving the object up.
 */
#include "assign/Thread.h"

#include "support/Log.h"

Thread::Thread(Threads& threads) : threads_(threads) {
    LogScope log("Thread::Thread");
    log.Debug("Create");
}

Thread::~Thread() {
    LogScope log("Thread::~Thread");
    log.Debug("Delete");
}

bool Thread::Start(uintptr_t startParam) {
    LogScope log("Thread::Start");
    log.Debug("Start");

    // The flags and events are reset here, so each Start begins from a clean state.
    startFailed = false;
    startedEvent.Reset();
    destroyEvent.Reset();
    stoppedEvent.Reset();
    exitCode = 0;
    param = startParam;

    if (!threads_.StartThread([this] { ThreadStarter(this); })) {
        log.Error("Failed to start thread");
        // After a failed start, WaitForStoped returns true at once, and startFailed lets Destroy
        // delete the object directly.
        stoppedEvent.Set();
        startFailed = true;
        return false;
    }
    workerStarted_ = true;

    log.Debug("Thread starting");
    // Start does not return until the worker has reached ThreadStarter and set startedEvent.
    startedEvent.Wait();
    log.Debug("Thread started");
    return true;
}

int32_t Thread::ThreadStarter(Thread* thread) {
    LogScope log("Thread::ThreadStarter");
    log.Debug("Starting");
    thread->stoppedEvent.Reset();

    log.Debug("Starting Run");
    thread->startedEvent.Set();
    log.Debug("created event");

    const int32_t result = thread->Run(thread->param);
    thread->exitCode = result;

    log.Debug("after run");
    log.Debug("I am stoped");
    thread->stoppedEvent.Set();

    log.Debug("Waiting for destroy event");
    thread->destroyEvent.Wait();
    // The worker deletes the object, so it must have been made with new and must not be touched
    // after Destroy.
    delete thread;
    return result;
}

bool Thread::WaitForStoped(uint32_t timeoutMs) {
    LogScope log("Thread::WaitForStoped");
    if (stoppedEvent.WaitFor(timeoutMs)) {
        log.Debug("Stoped");
        return true;
    }
    log.Debug("Timeout %d MilliSeconds", static_cast<int>(timeoutMs));
    return false;
}

void Thread::Destroy() {
    // Without a worker nobody else would ever delete the object.
    if (startFailed || !workerStarted_) {
        delete this;
        return;
    }
    destroyEvent.Set();
}
