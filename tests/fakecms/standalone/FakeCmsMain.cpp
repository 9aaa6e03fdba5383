#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>

#include "fakecms/FakeCmsServer.h"
#include "fakecms/SampleCustomer.h"

namespace {

constexpr std::chrono::seconds kAcceptanceDelay{5};

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) { stopRequested = 1; }

std::chrono::year_month_day LocalToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return std::chrono::year{local.tm_year + 1900} / (local.tm_mon + 1) / local.tm_mday;
}

}  // namespace

// Serves the sample customer on 127.0.0.1 until SIGINT or SIGTERM: lumora-fakecms [PORT]. A device that
// registers with the sample customer code is accepted a few seconds later.
int main(int argc, char** argv) {
    const int port = argc > 1 ? std::atoi(argv[1]) : 8080;
    if (port <= 0 || port > 65535) {
        std::cerr << "usage: lumora-fakecms [PORT]\n";
        return 2;
    }
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    try {
        lumora::fakecms::FakeCmsServer server(lumora::fakecms::FakeCmsServer::Scheme::Http, port);
        lumora::fakecms::DeviceEndpoints device = lumora::fakecms::ServeSampleCustomer(server, LocalToday());
        device.RequireAcceptance({.afterPolls = std::nullopt, .afterDelay = kAcceptanceDelay});
        std::cout << "fake content-management server on " << server.BaseUrl() << "\n"
                  << "sample customer code: " << lumora::fakecms::SAMPLE_CUSTOMER_CODE << "\n"
                  << "a registered device is accepted after " << kAcceptanceDelay.count()
                  << " s, or at once on POST " << server.BaseUrl() << "/fakecms/accept" << std::endl;
        while (stopRequested == 0) ::pause();
    } catch (const std::exception& failure) {
        std::cerr << "lumora-fakecms: " << failure.what() << "\n";
        return 1;
    }
    return 0;
}
