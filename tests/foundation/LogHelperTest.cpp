/*
 * Checks how LogHelper turns messages, exceptions and server responses into sink entries, device
 * errors and dump files. The fixture fixes the clock, sets up an app context and installs a
 * recording sink. The tests then write through LogHelper's static calls and compare what reached
 * the sink or the disk. Tests that log or dump call WaitUntilIdle before they look at the results,
 * so work still pending cannot be missed. The two suites without the fixture check only return
 * values and need no sink.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <mutex>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/LogData.h"
#include "foundation/LogHelper.h"
#include "foundation/LogSink.h"
#include "foundation/LumExceptions.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityTime.h"
#include "foundation/SettingsHelper.h"
#include "support/TestAppContext.h"

namespace lumora {
namespace {

using namespace std::chrono;

// Keeps whatever LogHelper delivers so that a test can compare it afterwards. One mutex guards
// both vectors, so entries may arrive on a different thread from the one that reads them.
class RecordingSink final : public LogSink {
public:
    void AddLog(const std::string& logText) override {
        std::lock_guard lock(mutex_);
        logs_.push_back(logText);
    }
    void AddDeviceError(const DeviceError& deviceError) override {
        std::lock_guard lock(mutex_);
        errors_.push_back(deviceError);
    }
    // Returns an empty list whatever was recorded. The export test depends on this to get a sink
    // without stored lines; the other tests read Logs() instead.
    std::vector<LogData> GetLog() override { return {}; }

    // Hands out a copy made under the lock, so the caller can search it without holding the mutex.
    std::vector<std::string> Logs() {
        std::lock_guard lock(mutex_);
        return logs_;
    }
    std::vector<DeviceError> Errors() {
        std::lock_guard lock(mutex_);
        return errors_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> logs_;
    std::vector<DeviceError> errors_;
};

class LogHelperTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so the context and the clock are in place when
    // the sink goes in. The time 2024-03-15 10:20:30 reappears literally in the expected dump
    // texts.
    LogHelperTest() {
        clock.SetLocalNow(platform::LocalTime{local_days{2024y / March / 15}.time_since_epoch() + 10h + 20min + 30s});
        LogHelper::InstallSink(sink);
    }
    ~LogHelperTest() override {
        // Pending work must finish while the sink, clock and context still exist, because the
        // members are destroyed only after this body. Removing the sink then keeps later tests
        // from logging into this one.
        LogHelper::WaitUntilIdle();
        LogHelper::InstallSink(nullptr);
    }

    // Binary mode keeps each "\r\n" as it is on disk, where text mode could translate it on some
    // platforms. A file that can't be opened gives an empty string.
    static std::string ReadBytes(const std::filesystem::path& file) {
        std::ifstream stream(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << stream.rdbuf();
        return bytes.str();
    }

    // The configured password is one of the two values that the masking test expects to be starred
    // out. As the first member, the context is destroyed last.
    testing::TestAppContext context{{{"RABBIT_SERVER_PASSWORD", "broker-secret"}}};
    platform::ManualClock clock;
    // Takes the clock, so it must be declared after it and is destroyed before it.
    platform::ScopedCurrentClock scopedClock{clock};
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
};

struct CodeCase {
    // Pointing to the base class keeps the dynamic type, so ExceptionType can tell a bad_alloc
    // from a runtime_error when it gets the dereferenced object.
    std::shared_ptr<std::exception> failure;
    const char* description;
    DeviceErrorCodeType code;
};

// Several rows match more than one test, which pins the order. A bad_alloc with "USB sync failed"
// gives the USB code, but with the panel description it gives OUT_OF_MEMORY, so the type ranks
// between those two descriptions. A "Device storage full" message loses to "Content download
// failed" yet beats "Other unknown error". Case matters in some tests only: "INTERNAL SERVER
// error" still matches, while lower-case "internet not available" and "usb sync failed" fall
// through to UNKNOWN_ERROR.
TEST(LogHelperCodeTest, FirstMatchingTestOfTheOrderedTableDecidesTheCode) {
    using Code = DeviceErrorCodeType;
    const auto failure = [](const char* message) { return std::make_shared<std::runtime_error>(message); };
    const std::vector<CodeCase> cases = {
        {std::make_shared<NoInternetException>(), "", Code::INTERNET_NOT_AVAILABLE},
        {std::make_shared<std::bad_alloc>(), "USB sync failed", Code::USB_FILE_ENCRYPTION},
        {failure("500 Internal Server Error"), "", Code::API_500_ERROR_CODE},
        {failure("INTERNAL SERVER error"), "Content download failed", Code::API_500_ERROR_CODE},
        {std::make_shared<std::bad_alloc>(), "Any TV panel connectivity issues", Code::OUT_OF_MEMORY},
        {failure("internet not available"), "", Code::UNKNOWN_ERROR},
        {failure("Internet not available"), "Any TV panel connectivity issues", Code::INTERNET_NOT_AVAILABLE},
        {failure("timeout"), "Any TV panel connectivity issues", Code::PANEL_CONNECTIVITY},
        {failure("Device storage full"), "Content download failed", Code::DOWNLOAD_FAILED},
        {failure("refused"), "Local server connectivity issues", Code::LOCAL_SERVER_CONNECTIVITY},
        {std::make_shared<DevieStorageFullException>(), "", Code::STORAGE_FULL},
        {failure("Device storage full"), "Other unknown error", Code::STORAGE_FULL},
        {failure("usb sync failed"), "usb sync failed", Code::UNKNOWN_ERROR},
    };
    for (const CodeCase& test : cases)
        EXPECT_EQ(LogHelper::ExceptionType(*test.failure, test.description), test.code)
            << test.failure->what() << " / " << test.description;
}

TEST(LogHelperTextTest, MoreDetailOnlyWhenTheDetailHasText) {
    const std::runtime_error failure("disk gone");
    // Each part brings its own leading "\r\n", so the text starts with a line break and a further
    // part can simply be appended.
    const std::string twoParts = "\r\n Message: disk gone\r\n Exception Detail: std::runtime_error: disk gone";
    for (const char* blank : {"", "   ", "\t\r\n"}) EXPECT_EQ(LogHelper::ExceptionText(failure, blank), twoParts);
    EXPECT_EQ(LogHelper::ExceptionText(failure, "MainPage.HandleCommands"),
              twoParts + "\r\n More Detail: MainPage.HandleCommands");
}

TEST_F(LogHelperTest, ExceptionLoggingStoresTheTraceLineAndADeviceError) {
    LogHelper::ExceptionLogging(DevieStorageFullException(), "LumUtility.FreeDiscSpace", "", "https://cms/api/x", 12);
    // A null exception_ptr must leave no trace: the size checks below expect one line and one
    // error from the two calls together.
    LogHelper::ExceptionLogging(std::exception_ptr{}, "Nothing.Here");
    LogHelper::WaitUntilIdle();

    ASSERT_EQ(sink->Logs().size(), 1u);
    EXPECT_EQ(sink->Logs()[0],
              "\r\n Message: Device storage full\r\n Exception Detail: "
              "lumora::DevieStorageFullException: Device storage full\r\n More Detail: "
              "LumUtility.FreeDiscSpace");
    ASSERT_EQ(sink->Errors().size(), 1u);
    const DeviceError error = sink->Errors()[0];
    EXPECT_EQ(error.errorCode, 3);
    EXPECT_EQ(error.errorDescription, "Device storage full");
    // The manual clock stands still, so asking for the time now gives the same value as when the
    // error was logged.
    EXPECT_EQ(error.timestamp, LumUtility::GetCurrentUnixTimeStamp());
    EXPECT_EQ(error.url, "https://cms/api/x");
    EXPECT_EQ(error.contentId, 12);
    EXPECT_EQ(error.panelId, 0);
}

TEST_F(LogHelperTest, SecretsAreMaskedInLinesErrorsAndDumps) {
    // The token is masked because it is stored in the settings, so it has to be saved before the
    // first log call. The password comes from the fixture's configuration instead.
    SettingsHelper::SaveLocalStorageValue("SeverDeviceAuthToken", std::string("tok-12345"));
    LogHelper::LogMessage("login with tok-12345 and broker-secret, tok-12345");
    LogHelper::ExceptionLogging(std::runtime_error("rejected tok-12345"), "HttpHelper.Send", "",
                                "https://cms/api?token=tok-12345");
    LogHelper::ServerResponseDump(R"({"deviceAuthToken":"tok-12345"})", "DeviceLogin");
    LogHelper::WaitUntilIdle();

    const auto logs = sink->Logs();
    // Every occurrence is replaced, including the repeated token. The mask is eight stars for both
    // the 9-character token and the 13-character password, so it does not give away the length.
    EXPECT_NE(std::ranges::find(logs, "login with ******** and ********, ********"), logs.end());
    ASSERT_EQ(sink->Errors().size(), 1u);
    EXPECT_EQ(sink->Errors()[0].errorDescription, "rejected ********");
    EXPECT_EQ(sink->Errors()[0].url, "https://cms/api?token=********");
    const std::string dump = ReadBytes(LumUtility::LocalFilePath("DeviceLogin.txt", "LumLogData"));
    EXPECT_NE(dump.find(R"({"deviceAuthToken":"********"})"), std::string::npos);
    for (const std::string& line : logs) EXPECT_EQ(line.find("tok-12345"), std::string::npos) << line;
}

TEST_F(LogHelperTest, ServerResponseDumpReplacesTheFileWithTheFramedResponse) {
    const std::string frame(109, '-');
    LogHelper::ServerResponseDump("first", "GetLayout", "https://cms/layout/1", "GET");
    // Makes sure the first dump is complete before the second one starts, so that the check below
    // really sees an existing file being replaced.
    LogHelper::WaitUntilIdle();
    LogHelper::ServerResponseDump(R"({"code":200})", "GetLayout", "https://cms/layout/2", "GET");
    LogHelper::ServerResponseDump("no address", "GetTime", "", "POST");
    LogHelper::WaitUntilIdle();

    // Nothing of "first" may remain, and the file ends with the closing frame, without a final
    // line break.
    EXPECT_EQ(ReadBytes(LumUtility::LocalFilePath("GetLayout.txt", "LumLogData")),
              frame +
                  "\r\n2024-03-15 10:20:30: \r\nURI: \r\nhttps://cms/layout/2\r\nMethod: GET\r\n\r\n"
                  "SERVER RESPONSE: \r\n{\"code\":200}\r\n" +
                  frame);
    // An empty address drops the whole URI block instead of leaving an empty one.
    EXPECT_EQ(ReadBytes(LumUtility::LocalFilePath("GetTime.txt", "LumLogData")),
              frame + "\r\n2024-03-15 10:20:30: \r\nMethod: POST\r\n\r\nSERVER RESPONSE: \r\nno address\r\n" + frame);
}

TEST_F(LogHelperTest, ADumpKeepsAtMostItsLimitOfAResponse) {
    const std::string response(LogHelper::kLongestDumpedResponse * 3, 'x');
    LogHelper::ServerResponseDump(response, "Huge", "https://cms/huge", "GET");
    LogHelper::WaitUntilIdle();

    const std::string dump = ReadBytes(LumUtility::LocalFilePath("Huge.txt", "LumLogData"));
    // The 1024 spare bytes leave room for the two frames of 109 dashes, the header and the note
    // about the cut.
    EXPECT_LT(dump.size(), LogHelper::kLongestDumpedResponse + 1024);
    EXPECT_NE(dump.find(std::string(1000, 'x')), std::string::npos);
    // The response is three times the limit, so the note must report twice the limit as left out.
    EXPECT_NE(dump.find("(" + std::to_string(response.size() - LogHelper::kLongestDumpedResponse) +
                        " more bytes not dumped)"),
              std::string::npos);
}

TEST_F(LogHelperTest, ControlCharactersAndLineBreaksOfLoggedValuesAreEscaped) {
    using namespace std::string_literals;
    LogHelper::LogMessage("name \"ab\0cd\x1b[2J\x7f\"\r\n\tnext"s);
    LogHelper::LogMessage("folder x\r\nFAKE-LOG-LINE 2024-03-15 10:20:31\nmore\rend");
    // The break that joins two elements stays real, while breaks inside an element are escaped. A
    // logged value therefore cannot start a line of its own.
    LogHelper::LogLines({"Push In Background", "{\"a\":1}\r\nFAKE"});
    LogHelper::ExceptionLogging(std::runtime_error("bad\x01id\r\nFAKE"), "Reader.Read\nFAKE");
    LogHelper::WaitUntilIdle();

    const auto logs = sink->Logs();
    // All entries need the s suffix, because the loop deduces a single element type for the braced
    // list.
    for (const std::string& line : {"name \"ab\\u0000cd\\u001B[2J\\u007F\"\\r\\n\tnext"s,
                                    "folder x\\r\\nFAKE-LOG-LINE 2024-03-15 10:20:31\\nmore\\rend"s,
                                    "Push In Background\r\n{\"a\":1}\\r\\nFAKE"s,
                                    "\r\n Message: bad\\u0001id\\r\\nFAKE\r\n Exception Detail: std::runtime_error: "
                                    "bad\\u0001id\\r\\nFAKE\r\n More Detail: Reader.Read\\nFAKE"s})
        EXPECT_NE(std::ranges::find(logs, line), logs.end()) << line;
    ASSERT_EQ(sink->Errors().size(), 1u);
    EXPECT_EQ(sink->Errors()[0].errorDescription, "bad\\u0001id\\r\\nFAKE");
    for (const std::string& line : logs) EXPECT_EQ(line.find('\0'), std::string::npos);
}

TEST_F(LogHelperTest, WithoutStoredLinesNothingIsExported) {
    // Plants an older export, so the last check can show that an export without lines leaves the
    // existing file untouched. Both ways of having no lines are tried: a sink that returns none,
    // and no sink at all.
    ASSERT_TRUE(LumUtility::SaveStringToTextFile("earlier export", "LumLogFile.txt", "DeviceLog"));
    EXPECT_EQ(LogHelper::SaveLogToTextFile(), std::nullopt);
    LogHelper::InstallSink(nullptr);
    EXPECT_EQ(LogHelper::SaveLogToTextFile(), std::nullopt);
    EXPECT_EQ(ReadBytes(LumUtility::LocalFilePath("LumLogFile.txt", "DeviceLog")), "earlier export");
}

}  // namespace
}  // namespace lumora
