#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include "fakecms/DemoVenueEndpoints.h"
#include "fakecms/FakeCmsServer.h"
#include "fakecms/SampleCustomer.h"
#include "platform/Clock.h"

namespace {

constexpr std::chrono::seconds kAcceptanceDelay{5};
// A day of the sample layouts in turn.
constexpr int kAlternationSlots = 24 * 60 / lumora::fakecms::kAlternationSlot.count();

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) { stopRequested = 1; }


}  // namespace

// Serves the sample customer on 127.0.0.1 until SIGINT or SIGTERM: lumora-fakecms [PORT [MEDIA]]. A
// device that registers with the sample customer code is accepted a few seconds later; the sample
// layouts play in turn from the server's start on. With a folder of demo media (tools/make-demo-media),
// its files stand in for the sample media of the same names, and the outside services answer as the
// demo's venue.
int main(int argc, char** argv) {
    const int port = argc > 1 ? std::atoi(argv[1]) : 8080;
    if (port <= 0 || port > 65535) {
        std::cerr << "usage: lumora-fakecms [PORT [MEDIA]]\n";
        return 2;
    }
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    try {
        const bool demoVenue = argc > 2;
        if (demoVenue) lumora::fakecms::PreferSampleMediaFrom(argv[2]);
        lumora::fakecms::FakeCmsServer server(lumora::fakecms::FakeCmsServer::Scheme::Http, port);
        const auto start = std::chrono::floor<std::chrono::seconds>(lumora::platform::Clock::Current().LocalNow());
        lumora::fakecms::CustomerCatalog catalog =
            lumora::fakecms::SampleCustomer(server.BaseUrl(), std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(start)});
        catalog.schedule = lumora::fakecms::AlternatingSampleSchedule(start, kAlternationSlots);
        lumora::fakecms::DeviceEndpoints device = lumora::fakecms::ServeSampleCustomer(server, std::move(catalog));
        if (demoVenue) {
            const lumora::fakecms::DemoVenueEndpoints venue(server);
        }
        device.RequireAcceptance({.afterPolls = std::nullopt, .afterDelay = kAcceptanceDelay});
        std::cout << "fake content-management server on " << server.BaseUrl() << "\n"
                  << "sample customer code: " << lumora::fakecms::SAMPLE_CUSTOMER_CODE << "\n"
                  << "a registered device is accepted after " << kAcceptanceDelay.count()
                  << " s, or at once on POST " << server.BaseUrl() << "/fakecms/accept" << "\n"
                  << "the lobby and menu layouts play in turn, " << lumora::fakecms::kAlternationSlot.count()
                  << " minute each, from now on" << std::endl;
        while (stopRequested == 0) ::pause();
    } catch (const std::exception& failure) {
        std::cerr << "lumora-fakecms: " << failure.what() << "\n";
        return 1;
    }
    return 0;
}
