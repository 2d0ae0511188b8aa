// The Qt main dialog on the fake device network, its message boxes recorded.
#pragma once

#include "DialogDriver.h"
#include "support/FakeDeviceNetwork.h"
#include "net/NetUtil.h"
#include "platform/fake/FakePlatform.h"
#include "support/Log.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QtTest/QTest>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

// Base of the dialog tests: a gtest fixture that is also the DialogDriver, handing the dialog the
// fake platform through Services.
class DialogFixture : public ::testing::Test, public DialogDriver {
public:
    DialogServices Services() override { return DialogServices(*platform); }

    // First octet 0x02 is even, so this is a single device's address.
    static constexpr const char* kSerial = "02C0A7A1B2C3";
    static constexpr const char* kAddress = "192.168.5.77";

    void TearDown() override {
        // Close runs first, so a running job is cancelled and the dialog's posted events are
        // handled before the fake network's workers are joined.
        Close();
        network.JoinWorkers();
    }

    // Enters a valid request and presses Set IP; the job then pings away.
    void StartAssignment() {
        Enter(kSerial, kAddress);
        controls().setIPButton->click();
        // Holds only if the click starts the job before returning.
        ASSERT_TRUE(dialog->Behaviour().IsBusy());
    }

    void PressCancel() { controls().exitButton->click(); }
    // The close box, Alt+F4 or the window menu's Close.
    void CloseWindow() { dialog->close(); }

    void PressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Sent to whichever widget has focus at that moment, as a real key press would be.
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
    }
    void RightClickBackground() {
        // A point near the dialog's top-left corner in its own coordinates; the event carries it
        // in both local and global form.
        const QPoint inside(2, 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, inside, dialog->mapToGlobal(inside));
        QApplication::sendEvent(dialog.get(), &event);
    }

    // Matches a whole logged line exactly, not a part of one.
    bool HasLine(const std::string& line) {
        const auto lines = platform->DebugLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // The first of the three buttons marked default, or null if none is.
    QPushButton* DefaultButton() {
        for (QPushButton* button : {controls().setIPButton, controls().homePageButton, controls().exitButton})
            if (button->isDefault()) return button;
        return nullptr;
    }

    ScopedFakePlatform platform;
    // Declared after `platform`, so the platform exists when the network is built on it.
    FakeDeviceNetwork network{*platform};
    // References into the network's flags, so a test can set them directly while workers read
    // them.
    std::atomic<bool>& addressInUse = network.addressInUse;
    std::atomic<bool>& deviceAnswers = network.deviceAnswers;
};
