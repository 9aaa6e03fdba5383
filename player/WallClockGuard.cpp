/*
 * Compares the clocks on each look and turns a difference into a corrected offset, a new request
 * to the server and a re-plan. Look does its work only between Start and Stop, while a watch
 * exists. The stored offset is shared between TakeWallStep, which corrects it at once, and
 * RenewServerTime, which measures how far the server's answer moved it.
 */
#include "player/WallClockGuard.h"

#include <cmath>
#include <string>

#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/SettingsHelper.h"
#include "foundation/TextFormat.h"

namespace lumora {

namespace {

using namespace std::chrono;

constexpr auto kLookInterval = seconds{1};
constexpr auto kRenewInterval = seconds{30};

double StoredOffset() {
    return platform::ToDouble(SettingsHelper::GetLocalStorageValue(LumConstants::SETTING_SERVER_TIME_DIFFERENCE_OFFSET));
}

}  // namespace

WallClockGuard::WallClockGuard(std::function<void()> replan, std::function<bool()> renewServerTime)
    : replan_(std::move(replan)), renewServerTime_(std::move(renewServerTime)) {}

WallClockGuard::~WallClockGuard() = default;

void WallClockGuard::Start() {
    watch_.emplace();
    if (!lookTimer_) {
        lookTimer_ = std::make_unique<platform::DispatcherTimer>();
        lookTimer_->SetInterval(kLookInterval);
        // The guard owns this timer, so a strong pointer in its callback would form a cycle and
        // the guard would never be destroyed.
        lookTimer_->Tick = [weak = weak_from_this()] {
            if (const auto self = weak.lock()) self->Look();
        };
    }
    lookTimer_->Start();
    tickCheck_ = std::make_shared<const std::function<void()>>([weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->Look();
    });
    platform::DispatcherTimer::SetTickCheck(tickCheck_);
}

void WallClockGuard::Stop() {
    tickCheck_.reset();
    watch_.reset();
    lookTimer_.reset();
    renewTimer_.reset();
}

void WallClockGuard::Look() {
    try {
        if (!watch_) return;
        const std::optional<platform::ClockStep> step = watch_->Look();
        if (!step) return;
        if (step->wall != milliseconds{0}) TakeWallStep(step->wall);
        if (step->zone != seconds{0})
            LogHelper::LogMessage(FormatText("The device's zone moved its local time by {0} s",
                                             {std::to_string(step->zone.count())}));
        if (replan_) replan_();
    } catch (...) {
        LogHelper::ExceptionLogging(std::current_exception(), "WallClockGuard.Look");
    }
}

void WallClockGuard::TakeWallStep(milliseconds step) {
    // Server time is wall time plus offset, so the step is subtracted: with an offset of 500 ms
    // and a step of +2000 ms the new offset is -1500 ms, and the sum stays the same.
    const double offset = StoredOffset() - static_cast<double>(step.count());
    SettingsHelper::SaveLocalStorageValue(LumConstants::SETTING_SERVER_TIME_DIFFERENCE_OFFSET, offset);
    LogHelper::LogMessage(FormatText("The wall clock stepped by {0} ms; server time runs on, and the server is asked "
                                     "for its time again",
                                     {std::to_string(step.count())}));
    // One request runs at a time; the flag makes the running one go round its loop again instead
    // of starting a second.
    if (isRenewing_) {
        isRenewalStale_ = true;
        return;
    }
    renewTimer_.reset();
    [[maybe_unused]] auto renewal = RenewServerTime();
}

platform::Task<void> WallClockGuard::RenewServerTime() {
    const auto self = shared_from_this();
    isRenewing_ = true;
    bool answered = false;
    double moved = 0;
    do {
        isRenewalStale_ = false;
        // Read anew in each round, so that a correction made by TakeWallStep during an earlier
        // round is not taken for a move by the server.
        const double before = StoredOffset();
        auto renew = [this] { return renewServerTime_ && renewServerTime_(); };
        try {
            answered = co_await platform::RunOnPool(renew);
        } catch (...) {
            LogHelper::ExceptionLogging(std::current_exception(), "WallClockGuard.RenewServerTime");
        }
        moved = StoredOffset() - before;
    } while (isRenewalStale_);
    isRenewing_ = false;
    // Stop has dropped the tick check while the server was being asked: no re-plan follows and no
    // retry is armed.
    if (!tickCheck_) co_return;
    if (std::abs(moved) > static_cast<double>(platform::WallClockWatch::kTolerance.count())) {
        LogHelper::LogMessage(FormatText("The server's time moved server time by {0} ms",
                                         {std::to_string(std::llround(moved))}));
        if (replan_) replan_();
    }
    if (answered) co_return;
    if (!renewTimer_) {
        renewTimer_ = std::make_unique<platform::DispatcherTimer>();
        renewTimer_->SetInterval(kRenewInterval);
        renewTimer_->Tick = [weak = weak_from_this()] {
            const auto guard = weak.lock();
            if (!guard || guard->isRenewing_) return;
            // Stopped while the request runs; RenewServerTime starts it again only when the server
            // gave no answer, which makes the 30 seconds count from the end of a failed request.
            guard->renewTimer_->Stop();
            [[maybe_unused]] auto renewal = guard->RenewServerTime();
        };
    }
    renewTimer_->Start();
}

}  // namespace lumora
