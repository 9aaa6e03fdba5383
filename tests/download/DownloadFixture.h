#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "download/DownloadLimits.h"
#include "fakecms/FakeCmsServer.h"
#include "foundation/LogSink.h"
#include "foundation/NetworkUtility.h"
#include "foundation/UiServices.h"
#include "platform/ManualDispatcher.h"
#include "platform/Task.h"
#include "server/DownloadContent.h"
#include "server/TransportLimits.h"
#include "support/CapturingLogSink.h"
#include "support/TestAppContext.h"

namespace lumora::testing {

inline constexpr const char* kContentKey = "0123456789abcdef";
inline constexpr const char* kContentIv = "fedcba9876543210";
inline constexpr std::size_t kMiB = 1024 * 1024;

// Keeps the toasts the player shows.
class ToastCapture final : public UiServices {
public:
    void ShowToast(const std::string& title, const std::string& text) override;
    void StartCursorVisibilityTimer() override {}
    AppDimension ScreenPixelSize() const override { return {}; }

    // Title and text joined by ": ".
    std::vector<std::string> Toasts() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> toasts_;
};

// Bytes that differ from one position, and one seed, to the next.
std::string Pattern(std::size_t size, unsigned seed = 1);
std::string ReadFile(const std::filesystem::path& file);
void WriteFile(const std::filesystem::path& file, const std::string& bytes);
std::string Md5Hex(const std::string& bytes);
// Equal bytes; a mismatch names the sizes and the first differing offset, not the bytes.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected);
// The whole-file format of the bytes, computed by the openssl command.
std::string OpensslEncrypt(const std::string& plain, bool padding, const std::string& key = kContentKey);

// A registered, online device with the content key configured, a fake server as its cloud server
// (short time limits: requests 1.5 s, probes 300 ms, transfer stalls 300 ms), and a manual
// dispatcher as the UI thread.
class DownloadTest : public ::testing::Test {
protected:
    DownloadTest();
    ~DownloadTest() override;

    // A fresh process context with this configuration, the device's settings stored again.
    void UseConfiguration(std::map<std::string, std::string> configuration);
    std::filesystem::path ContentFolder() const;
    // A download-list entry for media served by the fake server at "/media/<id>".
    DownloadContent ServeMedia(std::int32_t id, const std::string& bytes, const std::string& extension = "mp4");
    void WriteDownloadList(const std::vector<DownloadContent>& entries);
    // Runs the UI thread, second by virtual second, until the task has finished.
    template <typename T>
    void Finish(platform::Task<T>& task) {
        for (int second = 0; second < 2000 && !task.IsCompleted(); ++second)
            dispatcher.AdvanceBy(std::chrono::seconds{1});
        ASSERT_TRUE(task.IsCompleted()) << "the task did not finish";
        dispatcher.RunUntilIdle();
    }
    std::vector<std::string> LogLines();
    bool Logged(const std::string& fragment);
    std::string FlatText(const std::string& key);
    // The plain bytes of a stored content, decrypted as a renderer reads them.
    std::string StoredPlainBytes(std::int32_t id);

    platform::ManualDispatcher dispatcher;
    platform::ScopedCurrentDispatcher currentDispatcher{dispatcher};
    std::unique_ptr<TestAppContext> context;
    std::shared_ptr<CapturingLogSink> logs = std::make_shared<CapturingLogSink>();
    std::shared_ptr<ToastCapture> toasts = std::make_shared<ToastCapture>();
    ScopedNetworkState network;
    HttpHelper::ScopedTransportLimits transportLimits;
    ScopedDownloadLimits downloadLimits;
    fakecms::FakeCmsServer server;
};

}  // namespace lumora::testing
