#pragma once

// Letting a device's command queue finish what it was asked, and handing its
// outcomes to the UI loop, as the running program's loop would.

#include <gtest/gtest.h>

#include <chrono>

#include "platform/message_loop.h"
#include "support/model_of.h"

namespace testsupport {

// Until the device's queue has nothing waiting, running or still to report
// (an outcome may ask for more). Fails the test when the queue stays busy.
template <typename Device>
void Settle(platform::MessageLoop& loop, Device& device) {
    for (int round = 0; round < 1000 && !ModelOf(device).Queue().Idle(); ++round) {
        ASSERT_TRUE(ModelOf(device).Queue().WaitIdle(std::chrono::seconds(30)))
            << "the device's queue stayed busy";
        loop.RunPending();
    }
    ASSERT_TRUE(ModelOf(device).Queue().Idle());
}

}  // namespace testsupport
