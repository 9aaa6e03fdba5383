#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "fakecms/FakeCmsServer.h"
#include "fakecms/ReportEndpoints.h"
#include "foundation/DeviceRecords.h"
#include "foundation/NetworkUtility.h"
#include "platform/ManualDispatcher.h"
#include "server/TransportLimits.h"
#include "support/TestAppContext.h"

namespace lumora::testing {

// A registered device with its real database (log sink installed, tables empty) and the fake
// server's report uploads, in virtual time from 2024-03-15 10:00:00 local time; requests give up
// after 1.5 s.
class ReportingFixture : public ::testing::Test {
protected:
    ReportingFixture();
    ~ReportingFixture() override;

    static platform::LocalTime At(int hour, int minute, int second, int day = 15);
    // Runs the pool jobs started meanwhile to their end.
    void RunPoolJobs();
    // Stores the device record with panels of these ids.
    static void StorePanels(const std::vector<std::int32_t>& panelIds);
    std::string FlatText(const std::string& key) const;

    TestAppContext context;
    platform::ManualDispatcher dispatcher;
    platform::ScopedCurrentDispatcher scopedDispatcher{dispatcher};
    HttpHelper::ScopedTransportLimits limits{ShortLimits()};
    std::unique_ptr<ScopedNetworkState> network;
    fakecms::FakeCmsServer server;
    fakecms::ReportEndpoints reports{server};

private:
    static HttpHelper::TransportLimits ShortLimits();
};

}  // namespace lumora::testing
