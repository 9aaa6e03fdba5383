/*
 * Sets up and tears down the surroundings of a download test and supplies its content. The
 * constructor installs the log and toast sinks, then builds the app context, whose settings point
 * at the fake server; the destructor stops progress work and drains queues before removing the
 * sinks. The free helpers make repeatable bytes, checksums and ciphertext from the openssl
 * command, so that expected values do not come from the code under test.
 */
#include "DownloadFixture.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "download/ContentFiles.h"
#include "download/ContentStream.h"
#include "download/DownloadingHelper.h"
#include "foundation/LogHelper.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/SettingsHelper.h"
#include "support/TempFolder.h"

namespace lumora::testing {

namespace fs = std::filesystem;

namespace {

// Fields not set here keep the defaults of TransportLimits.
HttpHelper::TransportLimits ShortTransportLimits() {
    HttpHelper::TransportLimits limits;
    limits.requestTimeout = std::chrono::milliseconds{1500};
    limits.probeTimeout = std::chrono::milliseconds{300};
    limits.downloadStallLimit = std::chrono::milliseconds{300};
    return limits;
}

DownloadLimits ShortDownloadLimits() {
    DownloadLimits limits;
    limits.stallLimit = std::chrono::milliseconds{300};
    return limits;
}

std::string Hex(const std::string& text) {
    std::string hex;
    char digits[3];
    // The unsigned type matters: a negative char would widen to an int such as ffffff80, and the
    // three-byte buffer would keep just "ff". Byte 10 gives "0a", so each byte takes two digits.
    for (const unsigned char c : text) {
        std::snprintf(digits, sizeof digits, "%02x", c);
        hex += digits;
    }
    return hex;
}

}  // namespace

void ToastCapture::ShowToast(const std::string& title, const std::string& text) {
    std::lock_guard lock(mutex_);
    toasts_.push_back(title + ": " + text);
}

// Returns a copy made under the lock, so a caller can walk it while further toasts arrive.
std::vector<std::string> ToastCapture::Toasts() const {
    std::lock_guard lock(mutex_);
    return toasts_;
}

std::string Pattern(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    // The first term repeats every 251 bytes, and i / 4093 shifts the sequence so that later
    // stretches differ. With seed 1, offset 0 holds 31 and offset 1 holds 38; offset 4093 holds
    // (28651 + 1 + 31) % 251 = 69, where it would be 68 without the shift. Misplaced or swapped
    // chunks therefore show up in a comparison.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 4093 + seed * 31) % 251);
    return bytes;
}

// A file that cannot be opened yields an empty string, the same as an empty file.
std::string ReadFile(const fs::path& file) {
    std::ifstream input(file, std::ios::binary);
    std::ostringstream text;
    text << input.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    // The stream is a temporary, so the file is flushed and closed before the function returns and
    // can be read at once.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Md5Hex(const std::string& bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_md5(), nullptr);
    // The buffer fits the largest digest; only the length reported by EVP_Digest is converted, 16
    // bytes and so 32 digits for MD5.
    return Hex(std::string(reinterpret_cast<const char*>(digest.data()), length));
}

::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    // The four-iterator form stops at the end of the shorter string, so 3 correct bytes out of 5
    // are reported as differing from offset 3.
    const auto [differs, ignored] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                         << " were expected, differing from offset " << (differs - actual.begin());
}

std::string OpensslEncrypt(const std::string& plain, bool padding, const std::string& key) {
    const TempFolder folder;
    WriteFile(folder.Path() / "plain", plain);
    // The key length selects the cipher: 16 bytes give aes-128, 32 give aes-256. Key and IV go in
    // as hex, which -K and -iv expect. Without padding the plain text must be a multiple of 16
    // bytes, or the command fails and this function throws.
    const std::string command = "openssl enc -aes-" + std::to_string(key.size() * 8) + "-cbc" +
                                (padding ? "" : " -nopad") + " -K " + Hex(key) + " -iv " + Hex(kContentIv) + " -in " +
                                (folder.Path() / "plain").string() + " -out " + (folder.Path() / "cipher").string();
    if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl enc failed");
    return ReadFile(folder.Path() / "cipher");
}

DownloadTest::DownloadTest()
    : network(std::make_shared<FixedNetworkState>(
          ConnectionProfile{"Ethernet", NetworkConnectivityLevel::InternetAccess, "eth0"}, std::vector<HostName>{})),
      transportLimits(ShortTransportLimits()),
      downloadLimits(ShortDownloadLimits()) {
    LogHelper::InstallSink(logs);
    UiServices::Install(toasts);
    // Needs the server member, already constructed by now, because its base URL goes into the
    // settings. The token set on the server next must equal the one stored there.
    UseConfiguration({{"ENCRYPTION_PWD", kContentKey}, {"ENCRYPTION_SALT", kContentIv}});
    server.SetCurrentToken("device-token");
    server.SetReply("POST", "/analytics/content-download", fakecms::Reply::Json(fakecms::Reply::Envelope(nullptr)));
}

DownloadTest::~DownloadTest() {
    // Progress is stopped before the dispatcher is drained, so that callbacks already queued run
    // while the context and server still exist.
    DownloadingHelper::DownloadIntermediateProgressStop();
    dispatcher.RunUntilIdle();
    // The cancel mark is the process's and only a batch start clears it: one left standing would cut the
    // single attempts of the tests after this one.
    DownloadingHelper::IsCancelDownloadRequested = false;
    // Pending log lines are written out before the sink is taken away.
    LogHelper::WaitUntilIdle();
    LogHelper::InstallSink(nullptr);
    UiServices::Install(nullptr);
}

void DownloadTest::UseConfiguration(std::map<std::string, std::string> configuration) {
    LogHelper::WaitUntilIdle();
    // The old context is destroyed before its successor is built; assignment alone would have both
    // alive for a moment.
    context.reset();
    context = std::make_unique<TestAppContext>(std::move(configuration));
    SettingsHelper::SaveLocalStorageValue("APIBaseURL", server.BaseUrl());
    SettingsHelper::SaveLocalStorageValue("SeverDeviceAuthToken", std::string("device-token"));
}

fs::path DownloadTest::ContentFolder() const { return ContentFiles::Folder(); }

// Size and MD5 are taken from the served bytes, so the entry describes an intact transfer; a test
// that wants a mismatch can change the returned entry. Id 7 gives "/media/7" and "Clip 7".
DownloadContent DownloadTest::ServeMedia(std::int32_t id, const std::string& bytes, const std::string& extension) {
    const std::string path = "/media/" + std::to_string(id);
    server.ServeFile(path, bytes);
    DownloadContent entry;
    entry.MediaURL = server.BaseUrl() + path;
    entry.MediaVersion = 1;
    entry.MediaName = "Clip " + std::to_string(id);
    entry.MediaId = std::to_string(id);
    entry.MediaExtention = extension;
    entry.MediaSize = static_cast<std::int64_t>(bytes.size());
    entry.MediaHex = Md5Hex(bytes);
    return entry;
}

void DownloadTest::WriteDownloadList(const std::vector<DownloadContent>& entries) {
    // A fatal assertion leaves just this function, so the calling test continues after a failed
    // save.
    ASSERT_TRUE(LumUtility::SaveStringToTextFile(json::Json(entries).dump(), "DownloadList.txt", "DownloadList"));
}

std::vector<std::string> DownloadTest::LogLines() {
    // Logging finishes in the background, so without this wait a line just logged could be missing
    // from the result.
    LogHelper::WaitUntilIdle();
    return logs->Lines();
}

bool DownloadTest::Logged(const std::string& fragment) {
    for (const auto& line : LogLines())
        if (line.find(fragment) != std::string::npos) return true;
    return false;
}

std::string DownloadTest::FlatText(const std::string& key) {
    return platform::ToText(SettingsHelper::GetLocalStorageValue(key));
}

std::string DownloadTest::StoredPlainBytes(std::int32_t id) {
    // The marker text keeps a content without plain bytes distinct from one that is empty.
    return LumUtility::GetContentStream(std::to_string(id)).bytes.value_or("<no plain bytes>");
}

}  // namespace lumora::testing
