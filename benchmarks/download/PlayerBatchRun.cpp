/*
 * Runs the player's own download code in this process against a prepared context, and times it.
 * The log sink, the UI services and the network state are replaced first, then the context is
 * filled with settings and a download list, and only then does the clock start. The batch runs on
 * a dispatcher that this thread drives by hand. Afterwards the background work is brought to rest
 * before the context and the replacements go.
 */
#include "PlayerBatchRun.h"

#include <map>
#include <memory>
#include <string>

#include "download/DownloadingHelper.h"
#include "foundation/JsonRecord.h"
#include "foundation/LogHelper.h"
#include "foundation/LogSink.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/NetworkUtility.h"
#include "foundation/SettingsHelper.h"
#include "foundation/UiServices.h"
#include "platform/ManualDispatcher.h"
#include "server/DownloadContent.h"
#include "support/TestAppContext.h"

namespace lumora::benchmark {

namespace {

constexpr const char* kDeviceToken = "device-token";

// Drops what the player logs, so the measurements print alone.
class DiscardingLogSink final : public LogSink {
public:
    void AddLog(const std::string&) override {}
    void AddDeviceError(const DeviceError&) override {}
    std::vector<LogData> GetLog() override { return {}; }
};

// Drops the toasts the batch shows.
class SilentUiServices final : public UiServices {
public:
    void ShowToast(const std::string&, const std::string&) override {}
    void StartCursorVisibilityTimer() override {}
    AppDimension ScreenPixelSize() const override { return {}; }
};

// The batch takes its work from this stored list, not from arguments, so it must be written before
// DownloadContents is called.
void WriteDownloadList(const std::vector<BenchmarkFile>& files) {
    std::vector<DownloadContent> entries;
    for (const auto& file : files) {
        DownloadContent entry;
        entry.MediaURL = file.url;
        entry.MediaVersion = 1;
        entry.MediaName = "Clip " + std::to_string(file.id);
        entry.MediaId = std::to_string(file.id);
        entry.MediaExtention = "mp4";
        entry.MediaSize = static_cast<std::int64_t>(file.size);
        // The expected MD5 of the plain bytes, which the batch's check needs.
        entry.MediaHex = file.md5Hex;
        entries.push_back(entry);
    }
    LumUtility::SaveStringToTextFile(json::Json(entries).dump(), "DownloadList.txt", "DownloadList");
}

}  // namespace

PlayerBatchResult RunPlayerBatch(fakecms::FakeCmsServer& server, const std::vector<BenchmarkFile>& files,
                                 const std::string& key, const std::string& iv) {
    platform::ManualDispatcher dispatcher;
    platform::ScopedCurrentDispatcher currentDispatcher{dispatcher};
    LogHelper::InstallSink(std::make_shared<DiscardingLogSink>());
    UiServices::Install(std::make_shared<SilentUiServices>());
    const ScopedNetworkState network(std::make_shared<FixedNetworkState>(
        ConnectionProfile{"Ethernet", NetworkConnectivityLevel::InternetAccess, "eth0"}, std::vector<HostName>{}));
    // The same token is saved in the settings below, so the server and the player agree on it.
    server.SetCurrentToken(kDeviceToken);
    server.SetReply("POST", "/analytics/content-download", fakecms::Reply::Json(fakecms::Reply::Envelope(nullptr)));

    PlayerBatchResult result;
    {
        // The inner block ends this context while the silent sink and UI services are still
        // installed.
        const testing::TestAppContext context({{"ENCRYPTION_PWD", key}, {"ENCRYPTION_SALT", iv}});
        SettingsHelper::SaveLocalStorageValue("APIBaseURL", server.BaseUrl());
        SettingsHelper::SaveLocalStorageValue("SeverDeviceAuthToken", std::string(kDeviceToken));
        WriteDownloadList(files);

        const auto start = std::chrono::steady_clock::now();
        // The loop drives the dispatcher in steps of one second until the batch completes. The
        // result holds the steady clock's time, not the sum of these steps.
        auto batch = DownloadingHelper::DownloadContents(false);
        while (!batch.IsCompleted()) dispatcher.AdvanceBy(std::chrono::seconds{1});
        // Work still queued when the batch completes is run here and counts towards the measured
        // time.
        dispatcher.RunUntilIdle();
        result.wallTime = std::chrono::steady_clock::now() - start;
        result.failedFiles = DownloadingHelper::FailedFileCount();

        // Stopping may queue more work, so the dispatcher is drained again, and the log is waited
        // for while its sink and the context still exist.
        DownloadingHelper::DownloadIntermediateProgressStop();
        dispatcher.RunUntilIdle();
        LogHelper::WaitUntilIdle();
    }
    LogHelper::InstallSink(nullptr);
    UiServices::Install(nullptr);
    return result;
}

}  // namespace lumora::benchmark
