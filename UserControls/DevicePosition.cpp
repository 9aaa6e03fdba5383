/*
 * Answers requests for the device's position from a Qt positioning source, or from the
 * configuration when the source is missing or fails. Requests gather in waiting_, and the first
 * one starts a single update together with the patience timer. A position, an error or the timer's
 * tick then leads to Answer, which serves all the waiting callbacks at once.
 */
#include "UserControls/DevicePosition.h"

#include <QGeoPositionInfoSource>
#include <charconv>
#include <mutex>
#include <utility>

#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "platform/DispatcherTimer.h"

namespace lumora {

namespace {

constexpr int kPositionTimeoutMs = 5000;
// Beyond the source's own time-out, for a source that never reports it.
constexpr auto kPositionGrace = std::chrono::seconds{2};

std::mutex factoryMutex;
// Set once a source of the factory failed: later positions do not ask the factory again.
bool factoryFailed = false;

// Callers hold factoryMutex while they use the reference, as SetSourceFactory assigns through it.
DevicePosition::SourceFactory& Factory() {
    static DevicePosition::SourceFactory factory = DevicePosition::PlatformSource();
    return factory;
}

// The whole text must be a number within ±limit, the limits included; "48.5N", "12,5" and an empty
// text give none.
std::optional<double> Degrees(const std::string& text, double limit) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < -limit || value > limit) return std::nullopt;
    return value;
}

}  // namespace

DevicePosition::DevicePosition(QObject* parent) : QObject(parent) {
    SourceFactory factory;
    {
        // Only the copy is made under the lock; the factory itself, which can be slow, runs after
        // its release.
        std::lock_guard lock(factoryMutex);
        if (!factoryFailed) factory = Factory();
    }
    source_ = factory ? factory(this) : nullptr;
    if (source_ == nullptr) return;
    connect(source_, &QGeoPositionInfoSource::positionUpdated, this, [this](const QGeoPositionInfo& info) {
        const QGeoCoordinate point = info.coordinate();
        if (point.isValid()) {
            Answer(GeoPoint{point.latitude(), point.longitude()});
        } else {
            // An invalid coordinate falls back for this round only; the source is not marked as
            // failed.
            Answer(ConfiguredPosition());
        }
    });
    connect(source_, &QGeoPositionInfoSource::errorOccurred, this, [this](QGeoPositionInfoSource::Error error) {
        Fail("gave no position (error " + std::to_string(static_cast<int>(error)) + ")");
    });
    patience_ = std::make_unique<platform::DispatcherTimer>();
    patience_->SetInterval(std::chrono::milliseconds{kPositionTimeoutMs} + kPositionGrace);
    patience_->Tick = [this] {
        if (!waiting_.empty()) Fail("gave no answer in time");
    };
}

// Defined here because the header only declares DispatcherTimer, which unique_ptr needs complete
// to delete.
DevicePosition::~DevicePosition() = default;

void DevicePosition::Fail(const std::string& reason) {
    LogHelper::LogMessage("DevicePosition: the positioning source " + source_->sourceName().toStdString() + " " +
                          reason + "; the configured position is used");
    // Set before Answer, so that a callback which asks again gets the configured position
    // directly.
    sourceFailed_ = true;
    {
        std::lock_guard lock(factoryMutex);
        factoryFailed = true;
    }
    Answer(ConfiguredPosition());
}

void DevicePosition::Request(std::function<void(std::optional<GeoPoint>)> done) {
    if (source_ == nullptr || sourceFailed_) {
        done(ConfiguredPosition());
        return;
    }
    waiting_.push_back(std::move(done));
    // Later callers join the update already under way.
    if (waiting_.size() != 1) return;
    // Started first, so that an answer given from within requestUpdate still stops it.
    patience_->Start();
    source_->requestUpdate(kPositionTimeoutMs);
}

void DevicePosition::Answer(std::optional<GeoPoint> position) {
    if (patience_) patience_->Stop();
    // The list is emptied before the callbacks run, so a Request made from one of them starts a
    // new round, and a late second signal finds nobody waiting.
    for (const auto& done : std::exchange(waiting_, {})) done(position);
}

std::optional<GeoPoint> DevicePosition::ConfiguredPosition() {
    const std::string latitude = LumConstants::WEATHER_LATITUDE();
    const std::string longitude = LumConstants::WEATHER_LONGITUDE();
    // With both empty nothing was configured, which is not logged; with one empty, Degrees rejects
    // it and the pair is logged.
    if (latitude.empty() && longitude.empty()) return std::nullopt;
    const auto lat = Degrees(latitude, 90);
    const auto lon = Degrees(longitude, 180);
    if (!lat || !lon) {
        LogHelper::LogMessage("DevicePosition: the configured position \"" + latitude + "\", \"" + longitude +
                              "\" is no position");
        return std::nullopt;
    }
    return GeoPoint{*lat, *lon};
}

DevicePosition::SourceFactory DevicePosition::PlatformSource() {
    return [](QObject* parent) { return QGeoPositionInfoSource::createDefaultSource(parent); };
}

void DevicePosition::SetSourceFactory(SourceFactory factory) {
    std::lock_guard lock(factoryMutex);
    Factory() = std::move(factory);
    // Gives the new factory a chance; existing objects keep the source they have.
    factoryFailed = false;
}

}  // namespace lumora
