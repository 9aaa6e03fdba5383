#pragma once

#include <QLabel>
#include <memory>
#include <optional>
#include <string>

#include "UserControls/DevicePosition.h"
#include "UserControls/ItemRenderer.h"
#include "UserControls/PictureView.h"
#include "UserControls/WeatherResult.h"
#include "platform/DispatcherTimer.h"

namespace lumora {

// The weather widget: the current weather at the device's position from the weather service of
// the configuration, refreshed every 10 s while the internet is reachable. It starts when it is
// placed and stops when it is removed; it reports nothing.
class WeatherControl final : public ItemRenderer {
public:
    WeatherControl();

    platform::Task<void> LoadAsync() override { co_return; }

    const std::optional<WeatherResult>& Weather() const { return weather_; }
    QWidget* GridWeatherContainer() const { return Widget(); }
    bool IsWeatherShown() const { return !grdWeatherContent_->isHidden(); }
    bool IsOfflineShown() const { return !grdOffline_->isHidden(); }
    bool IsNoPositionShown() const { return !grdNoGPS_->isHidden(); }
    // The texts on screen, top to bottom.
    std::string ShownText() const;
    const std::string& ShownBackground() const { return grdBack_->AssetUrl(); }

    // A temperature as the widget writes it: one decimal, a point, "°C".
    static std::string TemperatureText(double celsius);

protected:
    void ApplyParameters(const RendererParameters&) override {}
    void Loaded() override;
    void Unloaded() override;

private:
    void Refresh();
    void WithPosition(std::optional<GeoPoint> position);
    platform::Task<void> FetchWeather(GeoPoint position);
    void ShowWeather(const WeatherResult& weather);
    void ShowOffline();
    void NetworkInformation_NetworkStatusChanged();

    std::unique_ptr<platform::DispatcherTimer> timer_;
    std::optional<WeatherResult> weather_;
    DevicePosition* position_;

    QWidget* grdWeatherContent_;
    PictureView* grdBack_;
    QWidget* grdWeather_;
    QLabel* txtHeader_;
    QLabel* txtTemperature_;
    PictureView* imgWeather_;
    QLabel* txtDesc_;
    QLabel* txtDetails_;
    QWidget* grdOffline_;
    QLabel* grdNoGPS_;
};

}  // namespace lumora
