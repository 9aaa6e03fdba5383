/*
 * Drives the weather control against a fake weather service and checks its requests, its parsed
 * values and which of its views shows. The fixture replaces the positioning factory, so that a
 * test can decide whether a device position exists; without one the control falls back to the
 * configured latitude and longitude. The refresh timer is moved on with Advance, while answers of
 * positioning sources are awaited with WaitUntil. The last tests call the answer parser and the
 * temperature text directly, without a control.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QNmeaPositionInfoSource>
#include <QTest>

#include "UserControls/DevicePosition.h"
#include "UserControls/WeatherControl.h"
#include "foundation/LumConstants.h"
#include "qt/FeedFixture.h"

namespace lumora::testing {
namespace {

using fakecms::OutsideServiceEndpoints;
using namespace std::chrono_literals;

constexpr const char* kWeatherPath = "/weather/data/2.5/weather";

class WeatherControlTest : public FeedFixture {
protected:
    // With a null source the control uses the configured position. The factory is shared static
    // state, so the destructor puts the platform's source back for later tests.
    WeatherControlTest() {
        DevicePosition::SetSourceFactory([](QObject*) -> QGeoPositionInfoSource* { return nullptr; });
    }
    ~WeatherControlTest() override { DevicePosition::SetSourceFactory(DevicePosition::PlatformSource()); }

    std::shared_ptr<WeatherControl> ShowWeather() {
        return Show<WeatherControl>(Item(MediaContentType::WidgetWeather, 701, ""));
    }
    // Runs the dispatcher and Qt events until the condition holds, for signals of real sources.
    bool WaitUntil(const std::function<bool()>& condition) {
        // The limit is 5 seconds of real time; after it the caller gets false and has to assert on
        // it.
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > 5000) return false;
            Settle();
            QTest::qWait(10);
        }
        return true;
    }
};

TEST_F(WeatherControlTest, TheWeatherAtTheConfiguredPositionShowsInCelsiusAndIsRefreshedEvery10Seconds) {
    const auto weather = ShowWeather();

    ASSERT_TRUE(weather->Weather());
    EXPECT_TRUE(weather->IsWeatherShown());
    const auto request = server.RequestsTo(kWeatherPath).at(0);
    EXPECT_EQ(request.QueryValue("lat"), "52.52");
    EXPECT_EQ(request.QueryValue("lon"), "13.405");
    EXPECT_EQ(request.QueryValue("APPID"), OutsideServiceEndpoints::WEATHER_KEY);
    EXPECT_FALSE(request.HasHeader("units"));
    // The answer's temperatures are in kelvin: 26.85 stands for 300 K and 22.0 for 295.15 K, each
    // less 273.15.
    EXPECT_NEAR(weather->Weather()->Temp, 26.85, 1e-9);
    EXPECT_NEAR(weather->Weather()->TempMin, 22.0, 1e-9);
    EXPECT_EQ(weather->Weather()->City, "Berlin");
    EXPECT_EQ(weather->Weather()->CityId, 2950159);
    EXPECT_EQ(weather->Weather()->IconUri, server.BaseUrl() + "/weather/img/w/03d.png");
    EXPECT_EQ(weather->ShownBackground(), LumConstants::WEATHER_BG_IMAGE_SUN_CLOUD_WARM);
    EXPECT_NE(weather->ShownText().find("Berlin, DE"), std::string::npos);
    EXPECT_NE(weather->ShownText().find("26.9°C"), std::string::npos);
    EXPECT_NE(weather->ShownText().find("Clouds - scattered clouds"), std::string::npos);
    EXPECT_TRUE(HasInk(&host));

    // One request came at load; 10 seconds add one and the next 20 add two, which makes 4.
    Advance(10s);
    EXPECT_EQ(RequestCount(kWeatherPath), 2u);
    Advance(20s);
    EXPECT_EQ(RequestCount(kWeatherPath), 4u);
    // The key travels in the request's query, so logging the full request address would fail here.
    EXPECT_FALSE(Logged(OutsideServiceEndpoints::WEATHER_KEY));
    EXPECT_TRUE(Failures().empty());

    root->ClearChildren();
    Advance(30s);
    EXPECT_EQ(RequestCount(kWeatherPath), 4u);
}

TEST_F(WeatherControlTest, ARefusedKeyOrAMissingServiceHidesTheWeatherAndReportsNothing) {
    // The first case sends a key the service refuses, the second keeps the right key but asks
    // under a path that is not served. Both must end alike: no weather, no position notice, a log
    // line without the key and no reported failure.
    for (const auto& [name, key, base] : {std::tuple{"refused key", "ffffffffffffffffffffffffffffffff", "/weather/data/2.5"},
                                          std::tuple{"no such service", OutsideServiceEndpoints::WEATHER_KEY, "/nothing"}}) {
        SCOPED_TRACE(name);
        auto configuration = services.Configuration();
        configuration["WEATHER_API_KEY"] = key;
        configuration["WEATHER_API_URL"] = server.BaseUrl() + base;
        UseConfiguration(configuration);
        const auto weather = ShowWeather();
        EXPECT_FALSE(weather->Weather());
        EXPECT_FALSE(weather->IsWeatherShown());
        EXPECT_FALSE(weather->IsNoPositionShown());
        EXPECT_TRUE(Logged("WeatherControl.Refresh: no weather"));
        EXPECT_FALSE(Logged(key));
        root->ClearChildren();
    }
    EXPECT_TRUE(Failures().empty());
}

TEST_F(WeatherControlTest, WithoutAnyPositionOnlyTheNoPositionViewShowsAndNoWeatherIsAskedFor) {
    // An empty pair, text that is no number and a latitude beyond 90 degrees each count as no
    // position.
    for (const auto& [latitude, longitude] : {std::pair{"", ""}, std::pair{"north", "13.4"}, std::pair{"91", "13.4"}}) {
        SCOPED_TRACE(latitude);
        auto configuration = services.Configuration();
        configuration["WEATHER_LATITUDE"] = latitude;
        configuration["WEATHER_LONGITUDE"] = longitude;
        UseConfiguration(configuration);
        const auto weather = ShowWeather();
        EXPECT_TRUE(weather->IsNoPositionShown());
        EXPECT_FALSE(weather->IsWeatherShown());
        Advance(30s);
        EXPECT_TRUE(weather->IsNoPositionShown());
        EXPECT_EQ(RequestCount(kWeatherPath), 0u);
        root->ClearChildren();
    }
    EXPECT_TRUE(Logged("the configured position \"north\", \"13.4\" is no position"));
}

TEST_F(WeatherControlTest, OfflineAtLoadTheTimerWaitsForTheNetwork) {
    SetNetwork(false);
    const auto weather = ShowWeather();
    EXPECT_TRUE(weather->IsOfflineShown());
    Advance(30s);
    EXPECT_EQ(RequestCount(kWeatherPath), 0u);

    SetNetwork(true);
    // The network event itself causes the first request; the timer adds the second 10 seconds
    // later.
    RaiseNetworkChanged();
    EXPECT_FALSE(weather->IsOfflineShown());
    EXPECT_TRUE(weather->IsWeatherShown());
    Advance(10s);
    EXPECT_EQ(RequestCount(kWeatherPath), 2u);
}

TEST_F(WeatherControlTest, APositioningSourceThatAnswersIsPreferredToTheConfiguredPosition) {
    auto* nmea = new QBuffer;
    // NMEA writes degrees and minutes together: 4807.038 is 48 + 7.038 / 60 = 48.1173 and
    // 01131.000 is 11 + 31 / 60 = 11.5167. The A after the time marks the fix as valid.
    nmea->setData("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n");
    DevicePosition::SetSourceFactory([nmea](QObject* parent) {
        auto* source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode, parent);
        // The source becomes the buffer's parent, so the buffer lives as long as the source that
        // reads it and is deleted with it.
        nmea->setParent(source);
        source->setDevice(nmea);
        return source;
    });
    const auto weather = ShowWeather();
    ASSERT_TRUE(WaitUntil([&] { return RequestCount(kWeatherPath) > 0 && weather->Weather().has_value(); }));
    const auto request = server.RequestsTo(kWeatherPath).at(0);
    EXPECT_NEAR(std::stod(request.QueryValue("lat")), 48.1173, 1e-4);
    EXPECT_NEAR(std::stod(request.QueryValue("lon")), 11.5167, 1e-4);
}

// A positioning source that finds no positioning service, and says so or not.
class SourceWithoutPosition final : public QGeoPositionInfoSource {
public:
    SourceWithoutPosition(QObject* parent, bool reportsFailure)
        : QGeoPositionInfoSource(parent), reportsFailure_(reportsFailure) {}
    QGeoPositionInfo lastKnownPosition(bool) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override { return NoPositioningMethods; }
    int minimumUpdateInterval() const override { return 0; }
    Error error() const override { return AccessError; }
    void startUpdates() override {}
    void stopUpdates() override {}
    // The failure is queued, so it arrives from the event loop after requestUpdate has returned.
    // With this as the context object, a source deleted before then emits nothing. Without
    // reportsFailure_ the request stays unanswered.
    void requestUpdate(int) override {
        if (reportsFailure_)
            QMetaObject::invokeMethod(this, [this] { emit errorOccurred(AccessError); }, Qt::QueuedConnection);
    }

private:
    bool reportsFailure_;
};

TEST_F(WeatherControlTest, APositioningSourceThatFailedIsNotCreatedAgainForLaterWeatherItems) {
    int created = 0;
    // Counts creations. The failure has to be remembered beyond the control that met it, since
    // each round removes its control before the next is shown.
    DevicePosition::SetSourceFactory([&created](QObject* parent) {
        ++created;
        return new SourceWithoutPosition(parent, true);
    });
    for (std::size_t shown = 1; shown <= 3; ++shown) {
        const auto weather = ShowWeather();
        ASSERT_TRUE(WaitUntil([&] { return RequestCount(kWeatherPath) == shown; }));
        EXPECT_EQ(server.RequestsTo(kWeatherPath).back().QueryValue("lat"), "52.52");
        root->ClearChildren();
        Settle();
    }
    EXPECT_EQ(created, 1);
}

TEST_F(WeatherControlTest, APositioningSourceThatNeverAnswersGivesWayToTheConfiguredPositionAfterItsTimeOut) {
    int created = 0;
    DevicePosition::SetSourceFactory([&created](QObject* parent) {
        ++created;
        return new SourceWithoutPosition(parent, false);
    });
    const auto weather = ShowWeather();
    // No request may go out while the source still has time to answer. The wait ends between 6 and
    // 7 seconds, and only then is the configured position used.
    Advance(6s);
    EXPECT_EQ(RequestCount(kWeatherPath), 0u);
    Advance(1s);
    ASSERT_TRUE(WaitUntil([&] { return RequestCount(kWeatherPath) == 1 && weather->Weather().has_value(); }));
    EXPECT_EQ(server.RequestsTo(kWeatherPath).back().QueryValue("lat"), "52.52");
    EXPECT_TRUE(logs->Contains("gave no answer in time"));
    root->ClearChildren();
    Settle();
    const auto next = ShowWeather();
    // No time is advanced here, so the second item must ask without waiting for the silent source
    // again.
    ASSERT_TRUE(WaitUntil([&] { return RequestCount(kWeatherPath) == 2; }));
    EXPECT_EQ(created, 1);
}

TEST(WeatherAnswerTest, FieldsAreReadLenientlyAndTemperaturesConvertedFromKelvin) {
    const WeatherResult zero = WeatherAnswer::Read(json::Json::parse(R"({"main": {"temp": 273.15}})"), "");
    EXPECT_EQ(zero.Temp, 0.0);
    EXPECT_EQ(zero.City, "");
    // Fields of the wrong type get their defaults while the readable humidity is kept. The
    // unreadable temperature becomes 0.0, not 0 - 273.15, so the conversion must not run on the
    // default.
    const WeatherResult odd = WeatherAnswer::Read(
        json::Json::parse(R"({"name": 7, "weather": "rain", "main": {"temp": "hot", "humidity": 50}, "id": "x"})"), "");
    EXPECT_EQ(odd.City, "");
    EXPECT_EQ(odd.Temp, 0.0);
    EXPECT_EQ(odd.Humidity, 50.0);
    EXPECT_EQ(odd.CityId, 0);
    EXPECT_EQ(odd.BackgroundImageUri, LumConstants::WEATHER_BG_IMAGE_DEFAULT);
}

TEST(WeatherAnswerTest, TheFirstMatchingDescriptionChoosesTheBackground) {
    // The order of the checks shows in mixed texts: haze comes before rain, so the first case gets
    // the default picture though "light rain" gets the rain one. The word overcast alone gives the
    // cool picture, with cloud the warm one, and in "overcast and cool" neither.
    const std::pair<const char*, const char*> cases[] = {
        {"haze and rain", LumConstants::WEATHER_BG_IMAGE_DEFAULT},
        {"Fog", LumConstants::WEATHER_BG_IMAGE_FOG},
        {"light rain", LumConstants::WEATHER_BG_IMAGE_RAIN},
        {"overcast cloud", LumConstants::WEATHER_BG_IMAGE_SUN_CLOUD_WARM},
        {"partly sunny", LumConstants::WEATHER_BG_IMAGE_SUN_CLOUD_WARM},
        {"overcast and cool", LumConstants::WEATHER_BG_IMAGE_DEFAULT},
        {"overcast", LumConstants::WEATHER_BG_IMAGE_SUN_CLOUD_COOL},
        {"clear sky", LumConstants::WEATHER_BG_IMAGE_SUN},
        {"snow", LumConstants::WEATHER_BG_IMAGE_DEFAULT},
        {"", LumConstants::WEATHER_BG_IMAGE_DEFAULT},
    };
    for (const auto& [description, image] : cases) EXPECT_EQ(WeatherAnswer::BackgroundImageFor(description), image) << description;
}

TEST(WeatherTextTest, TemperaturesHaveOneDecimalWithAPointWhateverTheLocale) {
    const QLocale previous;
    // German writes a decimal comma, so a text formatted by the default locale would read 26,9.
    // The default is process-wide and is put back at the end; EXPECT does not leave the test
    // early, so that line is reached.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(WeatherControl::TemperatureText(26.85), "26.9°C");
    // Rounding to one decimal keeps the sign of a small negative value.
    EXPECT_EQ(WeatherControl::TemperatureText(-0.04), "-0.0°C");
    QLocale::setDefault(previous);
}

}  // namespace
}  // namespace lumora::testing
