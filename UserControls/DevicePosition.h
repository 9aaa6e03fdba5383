#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QGeoPositionInfoSource;

namespace lumora {

namespace platform {
class DispatcherTimer;
}

struct GeoPoint {
    double latitude = 0;
    double longitude = 0;
};

// Where the device stands, for the weather: the answer of the platform's positioning source when it
// gives one in time, else the fixed position of the configuration ("WEATHER_LATITUDE",
// "WEATHER_LONGITUDE"). A source that neither answers nor fails within its time-out and a grace counts
// as failed. Once a source failed, no source is asked again in the process (each can block the UI
// thread while it looks for a positioning service). UI thread.
class DevicePosition final : public QObject {
    Q_OBJECT
public:
    using SourceFactory = std::function<QGeoPositionInfoSource*(QObject* parent)>;

    explicit DevicePosition(QObject* parent = nullptr);
    ~DevicePosition() override;

    // Calls done once, on the UI thread, with the position; none when no source answers and none is
    // configured.
    void Request(std::function<void(std::optional<GeoPoint>)> done);

    // The configured position; none (logged) when it is missing or no position.
    static std::optional<GeoPoint> ConfiguredPosition();
    // The source each new DevicePosition asks: the platform's default source unless replaced (tests);
    // a factory that gives none leaves only the configured position.
    static void SetSourceFactory(SourceFactory factory);
    static SourceFactory PlatformSource();

private:
    void Answer(std::optional<GeoPoint> position);
    void Fail(const std::string& reason);

    std::unique_ptr<platform::DispatcherTimer> patience_;
    QGeoPositionInfoSource* source_ = nullptr;
    bool sourceFailed_ = false;
    std::vector<std::function<void(std::optional<GeoPoint>)>> waiting_;
};

}  // namespace lumora
