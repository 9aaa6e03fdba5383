/*
 * Turns setting keys, setting values, status texts and window sizes into what the settings screen
 * displays. The converters keep no state, so the result depends on the arguments alone. Setting
 * values are tried as a time first, through the format lists and TimeOfDay, then as a boolean, and
 * otherwise pass through unchanged.
 */
#include "Views/SettingConverters.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <utility>

#include "foundation/LumUtilityFiles.h"

namespace lumora::Converter {
namespace {

// Keys are compared exactly, including case and any leading digit. The array size has to follow
// the number of rows: a size too large would leave null keys, which the string comparison cannot
// take.
constexpr std::array<std::pair<const char*, const char*>, 23> kLabels{{
    {"1localServerIP", "Local Server Ip"},
    {"2customerCode", "Customer Code"},
    {"3CustomerId", "Customer ID"},
    {"4DeviceIdentifier", "Device Identifier"},
    {"5DeviceIdentifierSeverGeneratedWithDeviceName", "Device Name(ID)"},
    {"scheduleSyncOnTime", "Schedule Sync End Time"},
    {"scheduleSyncOffTime", "Schedule Sync Start Time"},
    {"logUploadStartTime", "Log Upload Start Time"},
    {"logUpdateIntervalTime", "Log Update Interval Time (min)"},
    {"panelOnTime", "Panel On Time"},
    {"panelOffTime", "Panel Off Time"},
    {"displayLogIntervalTime", "Display Log Interval Time (min)"},
    {"planogramSyncStartTime", "Alloted Sync Start Time"},
    {"screenCaptureIntervalTime", "Screen Capture Interval Time (min)"},
    {"errorUpdateIntervalTime", "Error Update Interval Time (min)"},
    {"touchUrl", "Touch URL"},
    {"touchTimeoutInSeconds", "Touch Time (sec)"},
    {"proofOfPlaySnapshot", "Proof of Play Snapshot"},
    {"panelStatusIntervalTime", "Panel Status Interval Time (sec)"},
    {"snapshotsUpdateIntervalTime", "Snapshots Update Interval Time (sec)"},
    {"dataCollectionIntervalTime", "Data Collection Interval Time (sec)"},
    {"contentPlaybackSyncInterval", "Content Playback Sync Interval (sec)"},
    {"weekOffs", "Week Offs"},
}};

// The forms of a date-time that the device's culture reads: a time of day alone, or a date with or
// without a time.
const QStringList& TimeFormats() {
    static const QStringList formats{"H:mm:ss", "H:mm", "h:mm:ss AP", "h:mm AP", "h:mm:ssAP", "h:mmAP"};
    return formats;
}

const QStringList& DateTimeFormats() {
    static const QStringList formats{"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm",
                                     "yyyy-MM-dd",          "M/d/yyyy h:mm:ss AP", "M/d/yyyy H:mm:ss",
                                     "M/d/yyyy h:mm AP",    "M/d/yyyy H:mm",       "M/d/yyyy"};
    return formats;
}

// The first format that fits the whole text wins, with plain times tried before dates. "9:05 PM"
// fails the 24-hour forms and gives 21:05 through "h:mm AP". The C locale keeps the reading
// independent of the system language.
std::optional<QTime> TimeOfDay(const QString& text) {
    const QLocale invariant = QLocale::c();
    for (const QString& format : TimeFormats()) {
        const QTime time = invariant.toTime(text, format);
        if (time.isValid()) return time;
    }
    for (const QString& format : DateTimeFormats()) {
        const QDateTime moment = invariant.toDateTime(text, format);
        // The date is dropped, and a date without a time gives midnight.
        if (moment.isValid()) return moment.time();
    }
    return std::nullopt;
}

}  // namespace

// An unknown key gives an empty label, not the key itself.
std::string SettingDisplayKeyConverter::Convert(const std::string& key) {
    const auto* label = std::find_if(kLabels.begin(), kLabels.end(), [&key](const auto& entry) { return key == entry.first; });
    return label == kLabels.end() ? std::string{} : label->second;
}

// Trimming serves recognition only: " true " becomes "ON" and "9:05 PM" becomes "21:05:00", but
// text that is neither time nor boolean comes back with its blanks.
std::string SettingKeyValueConverter::Convert(const std::string& value) {
    const QString text = QString::fromStdString(value).trimmed();
    if (const std::optional<QTime> time = TimeOfDay(text)) return time->toString("HH:mm:ss").toStdString();
    if (text.compare("True", Qt::CaseInsensitive) == 0) return "ON";
    if (text.compare("False", Qt::CaseInsensitive) == 0) return "OFF";
    return value;
}

// The texts must match to the full stop. A missing status equals neither and gets the third
// colour.
std::string ForegroundColorConverter::Convert(const std::optional<std::string>& status) {
    if (status == "Connected.") return "#00D751";
    if (status == "Disconnected.") return "#FF2424";
    return "#6A8BC8";
}

bool TextToVisibilityConverter::Convert(const std::string& text) { return !LumUtility::IsBlankText(text); }

std::string AutoWidthConverter::Convert(const std::string& text) { return LumUtility::IsBlankText(text) ? "auto" : "0.3*"; }

// The factors are percentages, since the result is divided by 100 at the end. For the superscript
// sign a 1920 by 1080 window gives 1080 * 4.8 / 100 = 51.84.
double FontSizeConverter::Convert(double width, double height, const std::string& parameter) {
    const double ratio = width / height;
    double size = 0;
    if (parameter == kSuperscriptSign) {
        if (width > 350 && ratio > 1.33 && ratio < 1.9) {
            size = height * 4.8;
        } else if (width > 350 && ratio > 1.9 && ratio < 2.5) {
            // From here the shorter side counts: 2400 by 1080 has a ratio of about 2.22 and gives
            // 64.8.
            size = std::min(width, height) * 6;
        } else if (width > 350 && ratio > 1.9) {
            // Reached by ratios of 2.5 and more, as the branch above takes those below; 3000 by
            // 1000 gives 80.
            size = std::min(width, height) * 8;
        } else {
            // Covers narrow and upright windows among others: 1080 by 1920 gives 1920 * 4 / 100 =
            // 76.8.
            size = std::max(width, height) * 4;
        }
    } else {
        // Wide windows scale with the height, others with the width: 1920 by 1080 gives 78.84,
        // 1080 by 1920 gives 59.4.
        size = ratio > 1.33 ? height * 7.3 : width * 5.5;
    }
    return size / 100;
}

}  // namespace lumora::Converter
