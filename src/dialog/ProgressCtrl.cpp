/*
 * Drives the bar through the view from elapsed tick counts. Start sets range and position, records
 * the start tick and starts the step timer. OnStep moves the position until the total has passed,
 * then finishes. Stop and Finish clear running_, so steps still queued afterwards do nothing.
 */
#include "dialog/ProgressCtrl.h"

ProgressCtrl::ProgressCtrl(DialogView& view, TickClock& clock, int controlId, uint32_t timerId, uint32_t totalTime,
                           uint32_t stepInterval)
    : view_(view), clock_(clock), controlId_(controlId), timerId_(timerId), totalTime_(totalTime), stepInterval_(stepInterval) {}

void ProgressCtrl::Start() {
    view_.SetBarRange(controlId_, totalTime_);
    view_.SetBarPosition(controlId_, 0);
    startTick_ = clock_.GetTickCount();
    running_ = true;
    view_.StartBarTimer(controlId_, stepInterval_);
}

void ProgressCtrl::Stop() {
    running_ = false;
    view_.StopBarTimer(controlId_);
}

void ProgressCtrl::Reset() { view_.SetBarPosition(controlId_, 0); }

void ProgressCtrl::Finish() {
    Stop();
    view_.SetBarPosition(controlId_, totalTime_);
}

void ProgressCtrl::OnStep() {
    if (!running_) return;
    // Unsigned arithmetic: a wrap of the tick count still gives the true difference.
    const uint32_t elapsed = clock_.GetTickCount() - startTick_;
    if (elapsed < totalTime_) {
        view_.SetBarPosition(controlId_, elapsed);
        return;
    }
    // Finish clears running_ and stops the timer before the message is posted, so one expiry posts
    // exactly one Timer message.
    Finish();
    view_.Post(DialogMessage::Timer, timerId_);
}
