#pragma once

#include <gtest/gtest.h>

#include <chrono>

#include "foundation/LogHelper.h"
#include "platform/Clock.h"
#include "records/DatabaseLogSink.h"
#include "records/LogManager.h"
#include "records/SQLiteHelper.h"
#include "support/TestAppContext.h"

namespace lumora::testing {

// A fresh local folder with the database initialised, the database log sink installed and a manual
// clock at 2024-03-15 10:00:00 local time (no server offset); the log table starts empty.
class DatabaseFixture : public ::testing::Test {
protected:
    DatabaseFixture() {
        clock.SetLocalNow(At(10, 0, 0));
        InstallDatabaseLogSink();
        SQLiteHelper::Initialize();
        LogHelper::WaitUntilIdle();
        LogManager::DeleteLog();
    }
    ~DatabaseFixture() override {
        LogHelper::WaitUntilIdle();
        LogHelper::InstallSink(nullptr);
    }

    static platform::LocalTime At(int hour, int minute, int second) {
        using namespace std::chrono;
        return platform::LocalTime{local_days{2024y / March / 15}.time_since_epoch() + hours{hour} + minutes{minute} +
                                   seconds{second}};
    }

    TestAppContext context;
    platform::ManualClock clock;
    platform::ScopedCurrentClock scopedClock{clock};
};

}  // namespace lumora::testing
