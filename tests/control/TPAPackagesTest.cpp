/*
 * Takes app packages through their whole path: the fake server lists the registered apps and
 * offers zip archives, a pass downloads, checks and unpacks them, a companion program is started
 * to install the content, and the version is stored and uploaded. By default the companion is a
 * small shell script that only writes down its argument. A pass runs on the manual dispatcher
 * until it is idle, while the companion is a process of its own whose effects are awaited in real
 * time. Server answers have to be in place before a pass is run.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "control/LanPanelEmulator.h"
#include "control/LumUtilityTPA.h"
#include "control/TPAPackages.h"
#include "fakecms/FakeCmsServer.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/NetworkState.h"
#include "foundation/NetworkUtility.h"
#include "foundation/SettingsHelper.h"
#include "platform/ManualDispatcher.h"
#include "support/CapturingLogSink.h"
#include "support/ScopedEnvironmentValue.h"
#include "support/TestAppContext.h"
#include "support/ZipWriter.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using C = LumConstants;
using namespace std::chrono_literals;
using Entries = std::vector<std::pair<std::string, std::string>>;

// The id also names things on disk: the package of app 5 is downloaded as 5.zip and unpacked into
// the folder 5.
constexpr int kApp = 5;

// The customer is the one the fixture stores. The directory may be absent, which is a case of its
// own: the package of such an app is skipped.
TPAInfo App(int id, std::optional<std::string> directory) {
    TPAInfo app;
    app.tpappId = id;
    app.customerId = 7;
    app.deeplinkSchema = "menuboard";
    app.windowsDirectoryToDownloadTPABuilds = std::move(directory);
    return app;
}

// A file that cannot be opened gives an empty text, so a missing file simply differs from the
// expected content. Binary mode keeps archive bytes unchanged.
std::string ReadFile(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// A registered device whose server is the fake one; it registers the apps and offers the packages
// the test gives it, and records the version uploads. The companion records each group it is started
// with.
class TPAPackagesTest : public ::testing::Test {
protected:
    TPAPackagesTest() {
        LogHelper::InstallSink(logs);
        server.SetCurrentToken("token");
        SettingsHelper::SaveLocalStorageValue(C::API_BASE_URL, server.BaseUrl());
        SettingsHelper::SaveLocalStorageValue(C::SERVER_GENERATED_DEVICE_IDENTIFIER, std::int32_t{101});
        // The same token as the server was given, as the replies below are set for device access.
        SettingsHelper::SaveLocalStorageValue(C::SERVER_DEVICE_AUTH_TOKEN, std::string("token"));
        SettingsHelper::AddSetting(C::CLIENT_CUSTOMER_ID, std::int32_t{7}, false);
        server.SetReply("PUT", "/tpa/versions", fakecms::Reply::Json(fakecms::Reply::Envelope(nullptr)),
                        fakecms::Access::Device);
        // Each start appends one line, so the record shows both the groups and how often the
        // companion ran. The stream is a temporary that closes at the end of the statement, so the
        // script is complete before it is made executable and run.
        std::ofstream(companion) << "#!/bin/sh\necho \"$1\" >> '" << launchRecord.string() << "'\n";
        fs::permissions(companion, fs::perms::owner_all);
        companionProgram.Set(companion.string());
        Register({App(kApp, "C:\\Signage\\Menu")});
    }
    ~TPAPackagesTest() override {
        // Work still queued runs while server and context exist, and its log lines are drained
        // before the sink is taken away.
        dispatcher.RunUntilIdle();
        LogHelper::WaitUntilIdle();
        LogHelper::InstallSink(nullptr);
    }

    void Register(const std::vector<TPAInfo>& apps) {
        server.SetReply("GET", "/tpapp", fakecms::Reply::Json(fakecms::Reply::Envelope(json::Json(apps))),
                        fakecms::Access::Device);
    }
    // Sets the whole answer, so a later call within a test takes the place of the earlier offer.
    void Offer(const std::vector<LumPackage>& packages) {
        server.SetReply("GET", "/app-upgrade/tpa", fakecms::Reply::Json(fakecms::Reply::Envelope(json::Json(packages))),
                        fakecms::Access::Device);
    }
    // A zip archive of the entries, written by libzip.
    std::string Zip(const Entries& entries) {
        const fs::path file = context.Root() / "made.zip";
        testing::WriteZip(file, entries);
        // Read back at once, because the next archive is written to the same file.
        return ReadFile(file);
    }
    // The bytes served under a path of their own, offered with their digest unless another is given.
    LumPackage Package(int id, const std::string& version, const std::string& bytes,
                       std::optional<std::string> md5 = std::nullopt) {
        // Id and version are part of the path, so a test can count the downloads of one package:
        // version 2.0 of app 5 is /files/tpa-5-2.0.zip.
        const std::string path = "/files/tpa-" + std::to_string(id) + "-" + version + ".zip";
        server.ServeFile(path, bytes);
        LumPackage package;
        package.tpappId = id;
        package.downloadLink = server.BaseUrl() + path;
        package.md5Hash = md5.value_or(testing::Md5Hex(bytes));
        package.appVersion = version;
        return package;
    }
    // When this returns, files, settings and log lines of the pass can be checked. The companion
    // may still be running, so its effects need a wait of their own.
    void RunPass() {
        APIHelper::GetAndSaveTPAPackage();
        dispatcher.RunUntilIdle();
        LogHelper::WaitUntilIdle();
    }
    // Nothing stored reads as an empty list here. A test that must tell the two apart calls
    // ReadTPAVersions itself.
    std::vector<TPAVersion> Versions() const {
        return LumUtility::ReadTPAVersions().value_or(std::vector<TPAVersion>{});
    }
    std::string LastUpload() const {
        const auto uploads = server.RequestsTo("/tpa/versions");
        return uploads.empty() ? std::string() : uploads.back().body;
    }
    // Counts lines over the whole test, so a check within a loop has to compare with the count
    // taken before its pass.
    std::size_t LogCount(const std::string& text) const {
        std::size_t count = 0;
        for (const std::string& line : logs->Lines()) count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
    // The groups the companion was started with, once there are count of them (it runs on its own).
    std::vector<std::string> Launches(std::size_t count) const {
        std::vector<std::string> lines;
        // The record is read anew each time, since the script may append between two reads. After
        // 1000 attempts, about 10 seconds, the lines found so far are returned and the caller's
        // comparison fails. Lines beyond the count are returned as well, which lets a surplus
        // launch show.
        for (int attempt = 0; attempt < 1000; ++attempt) {
            lines.clear();
            std::ifstream record(launchRecord);
            for (std::string line; std::getline(record, line);) lines.push_back(line);
            if (lines.size() >= count) break;
            std::this_thread::sleep_for(10ms);
        }
        return lines;
    }
    static std::string Setting(const char* key) { return platform::ToText(SettingsHelper::GetLocalStorageValue(key)); }

    // The context comes first because the companion's paths are built from its root. Members are
    // destroyed in reverse, so the server and the dispatcher are gone before it.
    testing::TestAppContext context;
    platform::ManualDispatcher dispatcher;
    platform::ScopedCurrentDispatcher scopedDispatcher{dispatcher};
    std::shared_ptr<testing::CapturingLogSink> logs = std::make_shared<testing::CapturingLogSink>();
    // A fixed profile with internet access, so that the result does not depend on the network of
    // the machine.
    ScopedNetworkState network{std::make_shared<FixedNetworkState>(
        ConnectionProfile{"Ethernet", NetworkConnectivityLevel::InternetAccess, "eth0"}, std::vector<HostName>{})};
    fakecms::FakeCmsServer server;
    const fs::path companion = context.Root() / "companion.sh";
    const fs::path launchRecord = context.Root() / "launches.txt";
    testing::ScopedEnvironmentValue companionProgram{"LUMORA_COMPANION", ""};
    const fs::path packages = LumUtility::LocalFolder() / C::TPA_PACKAGES_FOLDER_NAME;
};

TEST_F(TPAPackagesTest, ANewPackageIsUnpackedHandedOverForItsConfinedFolderAndItsVersionUploaded) {
    // The name img/ ends in a slash and has no content: it is a folder entry, followed by a file
    // inside that folder.
    Offer({Package(kApp, "2.0", Zip({{"index.html", "<p>menu"}, {"img/", ""}, {"img/logo.png", "png"}}))});
    RunPass();

    const auto registryRequests = server.RequestsTo("/tpapp");
    ASSERT_EQ(registryRequests.size(), 1u);
    EXPECT_EQ(registryRequests[0].QueryValue("appOs"), "WINDOWS");
    EXPECT_EQ(registryRequests[0].Header("customerId"), "7");
    EXPECT_EQ(LumUtility::ReadTPAInfoById(kApp)->deeplinkSchema, "menuboard");

    EXPECT_EQ(ReadFile(packages / "5" / "index.html"), "<p>menu");
    EXPECT_EQ(ReadFile(packages / "5" / "img" / "logo.png"), "png");
    EXPECT_EQ(Setting(C::TPA_CONTENT_SOURCE_PATH), (packages / "5").string());
    // The app asks for C:\Signage\Menu. The drive is dropped and the rest is placed below the
    // content folder, so the destination stays inside local storage.
    EXPECT_EQ(Setting(C::TPA_CONTENT_DESTINATION_PATH),
              (LumUtility::LocalFolder() / C::TPA_CONTENT_FOLDER_NAME / "Signage" / "Menu").string());
    EXPECT_EQ(Launches(1), std::vector<std::string>{"GroupActionOnlyUpdateContentFromLocal"});
    EXPECT_EQ(LastUpload(), R"([{"tpAppId":5,"tpAppVersion":"2.0"}])");
    EXPECT_TRUE(logs->Contains("Download TPA package in local successfully"));

    // The same version again is not fetched.
    RunPass();
    // Still one download after two passes, because the version offered equals the one stored by
    // the first.
    EXPECT_EQ(server.RequestsTo("/files/tpa-5-2.0.zip").size(), 1u);
    EXPECT_TRUE(logs->Contains("Package Donwload failed or version up-to-date for: 5"));
    EXPECT_EQ(Launches(1).size(), 1u);
}

TEST_F(TPAPackagesTest, AVersionAnAppReportsReplacesItsEntryAndIsUploadedWithTheOthers) {
    LumUtility::SaveTPAVersions({{kApp, "1.0"}, {6, "2.0"}});
    // Neither an empty version nor one of spaces is taken up, so no upload follows and the entry
    // for app 5 keeps its 1.0.
    for (const char* blank : {"", "  "}) APIHelper::SaveTPAVersionAndUpload(kApp, blank);
    dispatcher.RunUntilIdle();
    EXPECT_TRUE(server.RequestsTo("/tpa/versions").empty());

    APIHelper::SaveTPAVersionAndUpload(kApp, "3.1");
    APIHelper::SaveTPAVersionAndUpload(7, "0.9");
    dispatcher.RunUntilIdle();
    // An upload may reach the server after the dispatcher has gone idle, so this waits up to about
    // 10 seconds for both before the last one is read.
    for (int wait = 0; wait < 1000 && server.RequestsTo("/tpa/versions").size() < 2; ++wait)
        std::this_thread::sleep_for(10ms);

    // App 5 keeps its place with the new version, 6 is untouched and 7 is appended. The upload
    // carries this whole list and not just the entry that changed.
    const std::vector<TPAVersion> expected{{kApp, "3.1"}, {6, "2.0"}, {7, "0.9"}};
    EXPECT_EQ(json::Json(Versions()), json::Json(expected));
    EXPECT_EQ(LastUpload(), json::Json(expected).dump());
}

TEST_F(TPAPackagesTest, TheUpdateTypeChoosesTheCompanionsCopy) {
    // Only the exact text DELETE_AND_UPDATE selects the deleting group. The same word in lower
    // case, another type and no type at all lead to the update-only group.
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {"DELETE_AND_UPDATE", "GroupActionDeleteAndUpdateContentFromLocal"},
        {"delete_and_update", "GroupActionOnlyUpdateContentFromLocal"},
        {"ONLY_UPDATE", "GroupActionOnlyUpdateContentFromLocal"},
        {std::nullopt, "GroupActionOnlyUpdateContentFromLocal"},
    };
    std::vector<std::string> expected;
    int version = 0;
    for (const auto& [updateType, group] : cases) {
        SCOPED_TRACE(updateType.value_or("none"));
        // Each round offers a new version, 1 to 4, since a version that is already stored would
        // not be fetched.
        LumPackage package = Package(kApp, std::to_string(++version), Zip({{"index.html", "x"}}));
        package.updateType = updateType;
        Offer({package});
        RunPass();
        expected.push_back(group);
        // The expected list grows by one each round, so each pass must add exactly one launch, in
        // this order.
        EXPECT_EQ(Launches(expected.size()), expected);
    }
}

TEST_F(TPAPackagesTest, ABadPackageIsNotRecordedAndTheInstalledVersionStays) {
    Offer({Package(kApp, "1.0", Zip({{"index.html", "v1"}}))});
    RunPass();
    ASSERT_EQ(ReadFile(packages / "5" / "index.html"), "v1");
    ASSERT_EQ(Launches(1).size(), 1u);

    // extra.txt is in no installed package, so finding it later would show that part of a refused
    // archive got in.
    const std::string good = Zip({{"index.html", "v2"}, {"extra.txt", std::string(5000, 'e')}});
    struct Case {
        const char* name;
        LumPackage package;
        const char* logLine;
        // A download with the wrong digest is deleted, while one that has the right digest but
        // cannot be unpacked stays as 5.zip. The truncated archive is offered with the digest of
        // its truncated bytes, so it gets past that check and fails at unpacking.
        bool downloadKept;
    };
    const Case cases[] = {
        {"an entry leaving the package folder",
         Package(kApp, "2.0-slip", Zip({{"index.html", "v2"}, {"../../escaped.txt", "evil"}})),
         "Not able to Unzip package for tapId: 5", true},
        {"a wrong digest", Package(kApp, "2.0-md5", good, std::string(32, 'a')),
         "Downloaded TPA package deleted due to MD5 mismatch", false},
        {"a truncated archive", Package(kApp, "2.0-cut", good.substr(0, good.size() / 2)),
         "Not able to Unzip package for tapId: 5", true},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // Two rows expect the same text, so each checks that its own pass added exactly one line.
        const std::size_t logged = LogCount(item.logLine);
        Offer({item.package});
        RunPass();

        EXPECT_EQ(LogCount(item.logLine), logged + 1);
        ASSERT_EQ(Versions().size(), 1u);
        EXPECT_EQ(Versions()[0].tpAppVersion, "1.0");
        EXPECT_EQ(LastUpload(), R"([{"tpAppId":5,"tpAppVersion":"1.0"}])");
        EXPECT_EQ(ReadFile(packages / "5" / "index.html"), "v1");
        EXPECT_FALSE(fs::exists(packages / "5" / "extra.txt"));
        EXPECT_FALSE(fs::exists(packages / "escaped.txt"));
        // Two levels up from the package's folder is the local folder, where ../../escaped.txt
        // would end up; the line above covers one level up.
        EXPECT_FALSE(fs::exists(LumUtility::LocalFolder() / "escaped.txt"));
        // No half-unpacked folder may be left beside the installed one.
        EXPECT_FALSE(fs::exists(packages / "5.unpacking"));
        EXPECT_EQ(fs::exists(packages / "5.zip"), item.downloadKept);
    }
    // The one launch belongs to version 1.0; none of the refused packages started the companion.
    EXPECT_EQ(Launches(1).size(), 1u);
}

TEST_F(TPAPackagesTest, ADownloadCutShortIsResumedOnlyForTheSamePackage) {
    std::string filler;
    // Gives 0, 7919, 5831, 3743 and so on. Such scattered numbers compress badly, so the archive
    // stays well over the 1000 bytes at which the download is cut.
    for (int line = 0; line < 2000; ++line) filler += std::to_string(line * 7919 % 10007) + "\n";
    const auto cutOnce = [this](const LumPackage& package) {
        fakecms::Fault cut;
        cut.truncateAfter = 1000;
        // The fault applies to one request, so the next one for the same path is served in full.
        cut.times = 1;
        server.Fail("GET", package.downloadLink->substr(server.BaseUrl().size()), cut);
    };
    // The leading digit differs between the three versions, so the start of one archive joined to
    // the rest of another would not match the digest.
    const LumPackage first = Package(kApp, "1.0", Zip({{"index.html", "v1"}, {"data.txt", "1" + filler}}));
    cutOnce(first);
    Offer({first});
    RunPass();
    ASSERT_TRUE(Versions().empty());
    // The bytes that did arrive are kept under this name for the next pass.
    ASSERT_TRUE(fs::exists(packages / "5.zip.part"));

    // The same package again: the rest of it.
    Offer({first});
    RunPass();
    auto requests = server.RequestsTo("/files/tpa-5-1.0.zip");
    ASSERT_EQ(requests.size(), 2u);
    // Bytes 0 to 999 are already there, so the rest begins at 1000.
    EXPECT_EQ(requests[1].Header("Range"), "bytes=1000-");
    EXPECT_EQ(ReadFile(packages / "5" / "index.html"), "v1");

    // A newer package cut short leaves its part; the next one offered starts over.
    const LumPackage second = Package(kApp, "2.0", Zip({{"index.html", "v2"}, {"data.txt", "2" + filler}}));
    cutOnce(second);
    Offer({second});
    RunPass();
    const LumPackage third = Package(kApp, "3.0", Zip({{"index.html", "v3"}, {"data.txt", "3" + filler}}));
    Offer({third});
    RunPass();
    requests = server.RequestsTo("/files/tpa-5-3.0.zip");
    ASSERT_EQ(requests.size(), 1u);
    // The part on disk belongs to version 2.0. Going on from byte 1000 would mix two archives, so
    // the download begins at 0.
    EXPECT_EQ(requests[0].Header("Range"), "bytes=0-");
    EXPECT_EQ(ReadFile(packages / "5" / "index.html"), "v3");
    ASSERT_EQ(Versions().size(), 1u);
    EXPECT_EQ(Versions()[0].tpAppVersion, "3.0");
    EXPECT_FALSE(logs->Contains("MD5 mismatch"));
}

TEST_F(TPAPackagesTest, PackagesOfUnknownOrMisplacedAppsAreSkippedAndAnyOtherVersionIsFetched) {
    // App 6 has no directory, 7 climbs out through its parent folders and 8 names a bare drive; 9,
    // offered below, is not registered at all. Only app 5 has a directory that can be used.
    Register({App(kApp, "C:\\Signage\\Menu"), App(6, std::nullopt), App(7, "..\\..\\Windows"), App(8, "C:\\")});
    LumUtility::SaveTPAVersions({{kApp, "3.0"}});
    Offer({Package(9, "1.0", Zip({{"a", "a"}})), Package(6, "1.0", Zip({{"a", "a"}})),
           Package(7, "1.0", Zip({{"a", "a"}})), Package(8, "1.0", Zip({{"a", "a"}})),
           Package(kApp, "2.5", Zip({{"index.html", "older"}}))});
    RunPass();

    EXPECT_TRUE(logs->Contains("Unable to get directory path for tapId: 9"));
    EXPECT_TRUE(logs->Contains("Unable to get directory path for tapId: 6"));
    EXPECT_TRUE(logs->Contains(R"(Refused directory path "..\..\Windows" for tapId: 7)"));
    EXPECT_TRUE(logs->Contains(R"(Refused directory path "C:\" for tapId: 8)"));
    // The directory is checked before the download, so not one of these files is requested.
    for (int skipped : {6, 7, 8, 9})
        EXPECT_TRUE(server.RequestsTo("/files/tpa-" + std::to_string(skipped) + "-1.0.zip").empty()) << skipped;
    // A lower version than the recorded one is another version: it is installed.
    EXPECT_EQ(ReadFile(packages / "5" / "index.html"), "older");
    EXPECT_EQ(LastUpload(), R"([{"tpAppId":5,"tpAppVersion":"2.5"}])");

    // A blank version does not replace a recorded one.
    LumPackage blank = Package(kApp, " ", Zip({{"index.html", "blank"}}));
    Offer({blank});
    RunPass();
    // The version is a single space, so the path that must not be requested has that space before
    // the ending.
    EXPECT_TRUE(server.RequestsTo("/files/tpa-5- .zip").empty());
    EXPECT_EQ(ReadFile(packages / "5" / "index.html"), "older");
}

TEST_F(TPAPackagesTest, TheCompanionInstallsAGoodPackageAndABadOneLeavesTheInstalledContent) {
    // Here a program that really installs replaces the recording script, so the test looks at the
    // content folder and not at the launch record.
    companionProgram.Set(LUMORA_TEST_COMPANION);
    const fs::path content = LumUtility::LocalFolder() / C::TPA_CONTENT_FOLDER_NAME / "Signage" / "Menu";
    // Waits in real time for the companion, which runs on its own.
    const auto installed = [&content](const std::string& page, bool withLogo) {
        for (int attempt = 0; attempt < 2000; ++attempt) {
            // Page and logo are checked together, so a copy that is only half done is not taken
            // for the result. The wait lasts up to about 20 seconds.
            if (ReadFile(content / "index.html") == page && fs::exists(content / "logo.png") == withLogo) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    };
    Offer({Package(kApp, "1.0", Zip({{"index.html", "v1"}, {"logo.png", "png"}}))});
    RunPass();
    ASSERT_TRUE(installed("v1", true));

    Offer({Package(kApp, "2.0", Zip({{"index.html", "v2"}, {"../../../escaped.txt", "evil"}}))});
    RunPass();
    EXPECT_EQ(LastUpload(), R"([{"tpAppId":5,"tpAppVersion":"1.0"}])");
    // The logo from 1.0 is still there, so the refused package has removed nothing either.
    EXPECT_TRUE(installed("v1", true));

    LumPackage replacing = Package(kApp, "3.0", Zip({{"index.html", "v3"}}));
    replacing.updateType = "DELETE_AND_UPDATE";
    Offer({replacing});
    RunPass();
    // Only version 1.0 carried logo.png, so its absence shows that the old content was cleared and
    // not just overwritten.
    EXPECT_TRUE(installed("v3", false));
    EXPECT_EQ(LastUpload(), R"([{"tpAppId":5,"tpAppVersion":"3.0"}])");
    EXPECT_FALSE(fs::exists(LumUtility::LocalFolder() / "escaped.txt"));
}

TEST_F(TPAPackagesTest, WithoutCompanionAPackageIsNotRecordedAsInstalled) {
    // Names a file that does not exist. The package itself is good, so only the start of the
    // companion can fail.
    companionProgram.Set((context.Root() / "no-companion").string());
    Offer({Package(kApp, "1.0", Zip({{"index.html", "v1"}}))});
    RunPass();
    EXPECT_TRUE(logs->Contains("The companion could not be started to install the package of tapId: 5"));
    // With no version stored, a later pass does not take 1.0 for installed.
    EXPECT_TRUE(Versions().empty());
    EXPECT_TRUE(server.RequestsTo("/tpa/versions").empty());
}

TEST_F(TPAPackagesTest, EmptyAnswersKeepTheRegistryAndStoreNoVersions) {
    // This directory differs from the one the fixture registers, so finding it afterwards shows
    // that the stored entry was kept.
    LumUtility::SaveTPAInfo({App(kApp, "Menu")});
    server.SetReply("GET", "/tpapp", fakecms::Reply::Json(fakecms::Reply::Envelope(json::Json::array())),
                    fakecms::Access::Device);
    Offer({});
    RunPass();

    EXPECT_TRUE(logs->Contains("No records found from /tpapp API Response."));
    EXPECT_TRUE(logs->Contains("No TPA packages available at server"));
    EXPECT_EQ(LumUtility::ReadTPAInfoById(kApp)->windowsDirectoryToDownloadTPABuilds, "Menu");
    // Nothing at all is stored, not even an empty list, a difference that Versions() would hide.
    EXPECT_EQ(LumUtility::ReadTPAVersions(), std::nullopt);
    // An empty list is never uploaded, and that counts as done.
    EXPECT_TRUE(APIHelper::UploadTPAVersion());
    EXPECT_TRUE(server.RequestsTo("/tpa/versions").empty());
}

}  // namespace
}  // namespace lumora
