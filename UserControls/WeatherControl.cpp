/*
 * Each round starts in Refresh, which asks for the device's position; WithPosition then shows the
 * no-position notice or starts FetchWeather, which does the request on the pool and hands the
 * parsed answer to ShowWeather. Rounds begin when the control is placed, on timer ticks and when
 * the network returns. The weather, the offline picture and the position notice share one grid
 * cell, so hiding and raising decide which is seen. A failed fetch hides the weather until a later
 * round succeeds.
 */
#include "UserControls/WeatherControl.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <array>
#include <charconv>

#include "UserControls/RemotePicture.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/NetworkUtility.h"
#include "server/OutsideServices.h"
#include "server/RequestAddress.h"

namespace lumora {

namespace {

constexpr int kIconSize = 64;

QLabel* WeatherLabel(const char* name, int pointSize, bool bold, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Text from the weather service is shown literally, even if it looks like markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet("color: white; background: transparent;");
    return label;
}

// A coordinate as a decimal number with a point, whatever the process locale.
std::string CoordinateText(double degrees) {
    std::array<char, 32> text{};
    // Writes the shortest text that reads back as the same double, at most 24 characters, so the
    // buffer is large enough; 52.52 gives "52.52".
    const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), degrees);
    return error == std::errc{} ? std::string(text.data(), end) : "0";
}

QString Number(double value) { return QString::number(value, 'f', 1); }

}  // namespace

// Builds the views with all three hidden and prepares the timer without starting it; Loaded or a
// network change does that.
WeatherControl::WeatherControl() : ItemRenderer(new QWidget) {
    QWidget* root = Widget();
    root->setObjectName("grdWeatherContainer");
    auto* layout = new QGridLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);

    grdWeatherContent_ = new QWidget(root);
    grdWeatherContent_->setObjectName("grdWeatherContent");
    auto* content = new QGridLayout(grdWeatherContent_);
    content->setContentsMargins(0, 0, 0, 0);
    grdBack_ = new PictureView(grdWeatherContent_);
    grdBack_->setObjectName("grdBack");
    grdBack_->SetStretch(PictureView::Stretch::Fill);
    content->addWidget(grdBack_, 0, 0);
    grdWeather_ = new QWidget(grdWeatherContent_);
    grdWeather_->setObjectName("grdWeather");
    auto* lines = new QVBoxLayout(grdWeather_);
    txtHeader_ = WeatherLabel("txtHeader", 16, true, grdWeather_);
    txtTemperature_ = WeatherLabel("txtTemperature", 32, true, grdWeather_);
    auto* description = new QHBoxLayout;
    imgWeather_ = new PictureView(grdWeather_);
    imgWeather_->setObjectName("imgWeather");
    imgWeather_->setFixedSize(kIconSize, kIconSize);
    txtDesc_ = WeatherLabel("txtDesc", 14, false, grdWeather_);
    description->addStretch();
    description->addWidget(imgWeather_);
    description->addWidget(txtDesc_);
    description->addStretch();
    txtDetails_ = WeatherLabel("txtDetails", 11, false, grdWeather_);
    lines->addStretch();
    lines->addWidget(txtHeader_);
    lines->addWidget(txtTemperature_);
    lines->addLayout(description);
    lines->addWidget(txtDetails_);
    lines->addStretch();
    content->addWidget(grdWeather_, 0, 0);
    grdWeatherContent_->hide();
    layout->addWidget(grdWeatherContent_, 0, 0);

    auto* offline = new PictureView(root);
    offline->setObjectName("grdOffline");
    offline->SetBackground(QColor(Qt::white));
    offline->SetAsset(LumConstants::OFFLINE_NETWORK_IMAGE_URL);
    offline->hide();
    grdOffline_ = offline;
    layout->addWidget(grdOffline_, 0, 0);

    grdNoGPS_ = WeatherLabel("grdNoGPS", 14, false, root);
    grdNoGPS_->setText("The position of this device is not known.");
    grdNoGPS_->setStyleSheet("color: #1d3557; background: #f1faee;");
    grdNoGPS_->hide();
    layout->addWidget(grdNoGPS_, 0, 0);

    position_ = new DevicePosition(root);
    timer_ = std::make_unique<platform::DispatcherTimer>();
    timer_->SetInterval(std::chrono::seconds{LumConstants::WEATHER_REFRESH_DURATION});
    // Capturing this is enough because the control owns the timer. Ticks go on while offline and
    // then only show the offline picture.
    timer_->Tick = [this] {
        if (NetworkUtility::IsInternetAvailable())
            Refresh();
        else
            ShowOffline();
    };
}

std::string WeatherControl::TemperatureText(double celsius) { return (Number(celsius) + QString::fromUtf8("°C")).toStdString(); }

// Every label adds a line break, even an empty one, and txtDetails_ has one of its own once
// weather was shown. The texts remain after the weather is hidden.
std::string WeatherControl::ShownText() const {
    std::string text;
    for (const QLabel* label : {txtHeader_, txtTemperature_, txtDesc_, txtDetails_})
        text += label->text().toStdString() + "\n";
    return text;
}

// Takes the notices away at once but leaves the weather already on screen until the new answer
// replaces or hides it.
void WeatherControl::Refresh() {
    grdOffline_->hide();
    grdNoGPS_->hide();
    // The position may arrive after the control or its widget is gone, so the callback holds only
    // a weak reference and checks both before touching a view.
    position_->Request([weak = weak_from_this()](std::optional<GeoPoint> position) {
        const auto self = weak.lock();
        if (self && self->Widget()) static_cast<WeatherControl&>(*self).WithPosition(position);
    });
}

void WeatherControl::WithPosition(std::optional<GeoPoint> position) {
    if (!position) {
        grdNoGPS_->show();
        grdNoGPS_->raise();
        grdWeatherContent_->hide();
        return;
    }
    // Nobody awaits this task, so FetchWeather logs its failures itself.
    [[maybe_unused]] auto fetch = FetchWeather(*position);
}

platform::Task<void> WeatherControl::FetchWeather(GeoPoint position) {
    // Keeps the control alive while the request runs on the pool.
    const auto self = shared_from_this();
    std::optional<WeatherResult> result;
    try {
        const std::string address = LumConstants::WEATHER_API_URL() + "/weather?lat=" + CoordinateText(position.latitude) +
                                    "&lon=" + CoordinateText(position.longitude) +
                                    "&APPID=" + server::QueryEscaped(LumConstants::WEATHER_API_KEY());
        // The address is copied in, as the request runs on another thread.
        auto request = [address] { return HttpHelper::GetServiceText(address); };
        const std::string text = co_await platform::RunOnPool(request);
        // With exceptions turned off, malformed text gives a discarded value, which is no object
        // and so ends in the log message below.
        const json::Json answer = json::Json::parse(text, nullptr, false);
        if (answer.is_object()) {
            result = WeatherAnswer::Read(answer, LumConstants::WEATHER_ICON_URL());
        } else {
            LogHelper::LogMessage("WeatherControl.Refresh: the weather service's answer is no JSON object");
        }
    } catch (const std::exception& failure) {
        LogHelper::LogMessage(std::string("WeatherControl.Refresh: no weather: ") + failure.what());
    }
    // The control may have been released during the request; its views must not be touched then.
    if (IsReleased()) co_return;
    // Only the view is hidden: weather_ keeps the last good result.
    if (!result) {
        grdWeatherContent_->hide();
        co_return;
    }
    ShowWeather(*result);
}

void WeatherControl::ShowWeather(const WeatherResult& weather) {
    weather_ = weather;
    // "Oslo" with country "NO" becomes "Oslo, NO"; without a country the city stands alone.
    txtHeader_->setText(QString::fromStdString(weather.Country.empty() ? weather.City : weather.City + ", " + weather.Country));
    txtTemperature_->setText(QString::fromStdString(TemperatureText(weather.Temp)));
    txtDesc_->setText(QString::fromStdString(weather.Title.empty() ? weather.Description
                                                                   : weather.Title + " - " + weather.Description));
    // One arg call with all four texts fills the places in a single pass, so a percent sign in a
    // value is not taken for a place. A humidity of 81 is written "81.0%".
    txtDetails_->setText(QString("Min %1  Max %2\nHumidity %3%  Wind %4 m/s")
                             .arg(QString::fromStdString(TemperatureText(weather.TempMin)),
                                  QString::fromStdString(TemperatureText(weather.TempMax)), Number(weather.Humidity),
                                  Number(weather.WindSpeed)));
    grdBack_->SetAsset(weather.BackgroundImageUri);
    // Cleared first, so that the icon of earlier weather does not stand beside the new text until
    // the new icon is there.
    imgWeather_->SetImage({});
    RemotePicture::ShowIn(imgWeather_, weather.IconUri);
    grdWeatherContent_->show();
    grdWeather_->show();
}

void WeatherControl::ShowOffline() {
    grdWeatherContent_->hide();
    grdOffline_->show();
    // The position notice may still be showing in the same cell, so the picture is raised above
    // it.
    grdOffline_->raise();
}

void WeatherControl::NetworkInformation_NetworkStatusChanged() {
    if (!NetworkUtility::IsInternetAvailable()) {
        ShowOffline();
        return;
    }
    Refresh();
    // Needed when the control was placed without network, as Loaded then returned before starting
    // the timer. The timer is null once Unloaded has run.
    if (timer_) timer_->Start();
}

void WeatherControl::Loaded() {
    const auto post = PostTo<WeatherControl>();
    // Subscribed before the network is checked, so that a change right after the check is not
    // missed and an offline start can recover.
    Subscribe(NetworkUtility::NetworkStatusChanged(),
              [post] { post([](WeatherControl& self) { self.NetworkInformation_NetworkStatusChanged(); }); });
    if (!NetworkUtility::IsInternetAvailable()) {
        ShowOffline();
        return;
    }
    Refresh();
    if (timer_) timer_->Start();
}

void WeatherControl::Unloaded() {
    // Ends the ticks. Only the constructor makes a timer, so a status change handled later finds
    // none to start.
    timer_.reset();
    Unsubscribe();
}

}  // namespace lumora
