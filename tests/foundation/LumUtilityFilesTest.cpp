/*
 * Runs the LumUtility file functions on real folders and checks both what they return and what is
 * left on disk. The fixture builds a new application context for each test, and Local() gives the
 * folder that the functions resolve names against. Tests mostly lay out input with WriteFile, call
 * one function, then look at the result with ReadFile and Names, so a wrong side effect shows even
 * when the return value is right. Failures take three forms, an exception, false or an empty
 * optional, and the tests pin which function uses which.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "foundation/LogHelper.h"
#include "foundation/LumInfo.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityStorage.h"
#include "foundation/SettingsHelper.h"
#include "support/CapturingLogSink.h"
#include "support/TestAppContext.h"
#include "support/ZipWriter.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;

// Parent folders come first because ofstream does not create them. The stream is a temporary, so
// the file is flushed and closed when the statement ends and the next call sees the full text.
void WriteFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, so only a comparison with non-empty text
// also proves that the file exists.
std::string ReadFile(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// Lists direct children only, files and folders alike. The set makes the comparison independent of
// directory order, and a missing folder throws.
std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) names.insert(item.path().filename().string());
    return names;
}

class LumUtilityFilesTest : public ::testing::Test {
protected:
    // Logging jobs read the context, so they end before it goes.
    ~LumUtilityFilesTest() override { LogHelper::WaitUntilIdle(); }

    fs::path Local() { return context.Context().Paths().localFolder; }

    testing::TestAppContext context;
};

TEST_F(LumUtilityFilesTest, ReadingFromAMissingFolderGivesNothingAndLeavesTheFolder) {
    EXPECT_EQ(LumUtility::ReadTextFile("Schedule.txt", "ScheduleJson"), std::nullopt);
    // The read has a side effect: it creates the folder it was asked to look in, although it finds
    // no file there.
    EXPECT_TRUE(fs::is_directory(Local() / "ScheduleJson"));
    EXPECT_TRUE(fs::is_empty(Local() / "ScheduleJson"));
    // A directory that bears the file's name is not the same as a missing file: the read throws
    // instead of giving nothing.
    fs::create_directories(Local() / "ScheduleJson" / "Folder.txt");
    EXPECT_THROW(LumUtility::ReadTextFile("Folder.txt", "ScheduleJson"), std::system_error);
}

TEST_F(LumUtilityFilesTest, JsonDocumentsReadAsNothingOrARecordOrFail) {
    // Blank text and a JSON null both count as no record, with or without white space around the
    // null.
    for (const char* text : {"", "  \r\n\t", "null", " null "}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(LumUtility::SaveStringToTextFile(text, "Info.txt", "Docs"));
        EXPECT_EQ(LumUtility::ReadJsonFromTextFile<LumInfo>("Info.txt", "Docs"), std::nullopt);
    }
    // An unclosed object, a surplus brace after a complete object and a cut-off literal must each
    // throw, so damaged text is never taken for an absent record.
    for (const char* text : {"{\"baseURL\": \"http://a\"", "{\"baseURL\": \"http://a\"}}", "nul"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(LumUtility::SaveStringToTextFile(text, "Info.txt", "Docs"));
        EXPECT_THROW(LumUtility::ReadJsonFromTextFile<LumInfo>("Info.txt", "Docs"), std::exception);
    }
    // The first three bytes are a UTF-8 byte order mark, which the reader has to skip, and the
    // unknown key "extra" must not make it fail.
    ASSERT_TRUE(
        LumUtility::SaveStringToTextFile("\xEF\xBB\xBF{\"baseURL\":\"http://a\",\"extra\":1}", "Info.txt", "Docs"));
    const auto info = LumUtility::ReadJsonFromTextFile<LumInfo>("Info.txt", "Docs");
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->baseURL, "http://a");
    EXPECT_EQ(LumUtility::ReadJsonFromTextFile<LumInfo>("Missing.txt", "Docs"), std::nullopt);
}

TEST_F(LumUtilityFilesTest, AWriteReplacesTheWholeFileAndLeavesNoTemporaryFile) {
    // The long text goes first: if the second write did not cut the file down, 99,995 old
    // characters would still follow "short".
    ASSERT_TRUE(LumUtility::SaveStringToTextFileWithRetry(std::string(100'000, 'x'), "Layout_1.txt", "LayoutJson"));
    ASSERT_TRUE(LumUtility::SaveStringToTextFile("short", "Layout_1.txt", "LayoutJson"));
    EXPECT_EQ(LumUtility::ReadTextFile("Layout_1.txt", "LayoutJson"), "short");
    // The exact listing, rather than a check for one file, is what would expose a leftover
    // temporary file under whatever name.
    EXPECT_EQ(Names(Local() / "LayoutJson"), std::set<std::string>{"Layout_1.txt"});

    // A write that cannot land keeps what is there and leaves nothing behind.
    fs::create_directories(Local() / "LayoutJson" / "Layout_2.txt" / "inner");
    // The target name is held by a directory that is not empty, which a file cannot replace, so
    // the retries cannot help and the call ends with false.
    EXPECT_FALSE(LumUtility::SaveStringToTextFileWithRetry("text", "Layout_2.txt", "LayoutJson"));
    EXPECT_TRUE(fs::is_directory(Local() / "LayoutJson" / "Layout_2.txt" / "inner"));
    EXPECT_EQ(Names(Local() / "LayoutJson"), (std::set<std::string>{"Layout_1.txt", "Layout_2.txt"}));

    // An empty folder name stands for the local folder itself.
    ASSERT_TRUE(LumUtility::SaveStringToTextFile("root item", "tpa.txt", ""));
    EXPECT_EQ(ReadFile(Local() / "tpa.txt"), "root item");
}

TEST_F(LumUtilityFilesTest, NamesThatCouldLeaveTheirFolderAreRefused) {
    // Either half of the pair can be the bad one. The backslash counts as a separator although
    // POSIX allows it in a name, and the last name is built with an explicit length of 3 because
    // the plain literal would end at its zero byte.
    const std::vector<std::pair<std::string, std::string>> hostile = {
        {"../escape.txt", "Docs"},
        {"..", "Docs"},
        {".", "Docs"},
        {"", "Docs"},
        {"a/b.txt", "Docs"},
        {"a\\b.txt", "Docs"},
        {"x.txt", ".."},
        {"x.txt", "../Outside"},
        {"x.txt", "Docs/Sub"},
        {"x.txt", "."},
        {std::string("a\0b", 3), "Docs"},
    };
    for (const auto& [file, folder] : hostile) {
        SCOPED_TRACE(file + " in " + folder);
        // The same pair is reported in two ways: the path and read functions throw, while save and
        // move return false.
        EXPECT_THROW(LumUtility::LocalFilePath(file, folder), std::invalid_argument);
        EXPECT_THROW(LumUtility::ReadTextFile(file, folder), std::invalid_argument);
        EXPECT_FALSE(LumUtility::SaveStringToTextFile("text", file, folder));
        EXPECT_FALSE(LumUtility::MoveFile(file, folder, "Docs"));
    }
    EXPECT_FALSE(LumUtility::DeleteSelectedItem(".."));
    EXPECT_FALSE(LumUtility::AddFileToLocal("../escape.txt"));
    // This function returns nothing, so the folder listings below are the only proof that it
    // refused the name.
    LumUtility::WriteTextInMyDocument("../escape.txt", "text");
    EXPECT_EQ(Names(context.Root()), (std::set<std::string>{"LocalState", "Settings"}));
    // Reading creates a missing folder, as the first test shows, so an empty local folder means
    // that the names were refused before "Docs" could be made.
    EXPECT_TRUE(fs::is_empty(Local()));
}

TEST_F(LumUtilityFilesTest, DeleteExtraFilesKeepsOnlyTheExactNames) {
    const fs::path folder = Local() / "Content";
    WriteFile(folder / "Keep.txt", "1");
    // This differs from the kept name only in case, so the test needs a file system that tells the
    // two apart; otherwise this write would replace the first file.
    WriteFile(folder / "keep.txt", "2");
    WriteFile(folder / "Keep.txt_de", "3");
    WriteFile(folder / "Sub" / "inner.txt", "4");
    WriteFile(folder / "Other" / "inner.txt", "5");
    // Names are matched whole and only at the top level: "Keep.txt_de" goes although it begins
    // with a kept name, "Sub" stays with its contents, and "Other" goes with everything inside.
    LumUtility::DeleteExtraFiles(folder, {"Keep.txt", "Sub"});
    EXPECT_EQ(Names(folder), (std::set<std::string>{"Keep.txt", "Sub"}));
    EXPECT_TRUE(fs::exists(folder / "Sub" / "inner.txt"));
    // An empty list keeps nothing, but the folder itself remains. A folder that does not exist is
    // an error instead.
    LumUtility::DeleteExtraFiles(folder, {});
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_THROW(LumUtility::DeleteExtraFiles(Local() / "Missing", {}), fs::filesystem_error);
}

TEST_F(LumUtilityFilesTest, MoveFileReplacesTheDestinationAndNeedsItsSource) {
    // The destination folder is made even though the move fails, while the missing source folder
    // is not.
    EXPECT_FALSE(LumUtility::MoveFile("a.txt", "NoSuchFolder", "Target"));
    EXPECT_TRUE(fs::is_directory(Local() / "Target"));
    EXPECT_FALSE(fs::exists(Local() / "NoSuchFolder"));

    WriteFile(Local() / "Source" / "a.txt", "new");
    WriteFile(Local() / "Target" / "a.txt", "old");
    // Here the source folder exists and only the file is missing, which also gives false and
    // leaves the old target for the next move to replace.
    EXPECT_FALSE(LumUtility::MoveFile("b.txt", "Source", "Target"));
    EXPECT_TRUE(LumUtility::MoveFile("a.txt", "Source", "Target"));
    EXPECT_EQ(ReadFile(Local() / "Target" / "a.txt"), "new");
    EXPECT_FALSE(fs::exists(Local() / "Source" / "a.txt"));
    EXPECT_TRUE(LumUtility::MoveFile("a.txt", "Target", ""));
    EXPECT_EQ(ReadFile(Local() / "a.txt"), "new");
}

TEST_F(LumUtilityFilesTest, DeletingMissingItemsChangesNothing) {
    // Unlike reading, deleting must not create the folder it names.
    LumUtility::DeleteFile("x.txt", "NoSuchFolder");
    EXPECT_FALSE(fs::exists(Local() / "NoSuchFolder"));
    WriteFile(Local() / "Docs" / "keep.txt", "k");
    LumUtility::DeleteFile("x.txt", "Docs");
    // Deleting an item that is not there counts as success, since the wanted state already holds.
    EXPECT_TRUE(LumUtility::DeleteSelectedItem("NoSuchItem"));
    LumUtility::ClearContentData();
    EXPECT_EQ(Names(Local()), std::set<std::string>{"Docs"});
    EXPECT_EQ(Names(Local() / "Docs"), std::set<std::string>{"keep.txt"});

    LumUtility::DeleteFile("keep.txt", "Docs");
    EXPECT_TRUE(fs::is_empty(Local() / "Docs"));
}

TEST_F(LumUtilityFilesTest, RootItemsAreCreatedAndDeletedWhole) {
    WriteFile(Local() / "SQLiteDB.sqlite", "data");
    // The file exists, so the call succeeds without emptying it. The next name is new and gives a
    // file of zero bytes.
    EXPECT_TRUE(LumUtility::AddFileToLocal("SQLiteDB.sqlite"));
    EXPECT_EQ(ReadFile(Local() / "SQLiteDB.sqlite"), "data");
    EXPECT_TRUE(LumUtility::AddFileToLocal("tpa.txt"));
    EXPECT_EQ(fs::file_size(Local() / "tpa.txt"), 0u);
    EXPECT_TRUE(LumUtility::DeleteSelectedItem("tpa.txt"));

    WriteFile(Local() / "AdTime" / "ZevazTime.txt", "slots");
    EXPECT_TRUE(LumUtility::DeleteZevazScheduleWithRetry());
    WriteFile(Local() / "Content" / "12" / "video.mp4", "media");
    LumUtility::ClearContentData();
    WriteFile(Local() / "DeviceLog" / "LumLogFile.txt", "log");
    // Its name differs from "DeviceLog" only in case, so it must outlive the call that clears that
    // folder.
    WriteFile(Local() / "deviceLog", "other");
    LumUtility::ClearAppData("DeviceLog");
    // AdTime, Content and DeviceLog have gone as whole folders, and the other root items are
    // untouched.
    EXPECT_EQ(Names(Local()), (std::set<std::string>{"SQLiteDB.sqlite", "deviceLog"}));
    // A blank name selects no single item: it clears the local folder completely, so callers must
    // not pass one by accident.
    LumUtility::ClearAppData("  ");
    EXPECT_TRUE(fs::is_empty(Local()));
}

// One wipe with its expected outcome: the first two members are the input, the two composites are
// what the setting stores must hold afterwards.
struct WipeCase {
    bool restoreCustomer;
    std::string customerCode;
    SettingComposite editable;
    SettingComposite nonEditable;
};

TEST_F(LumUtilityFilesTest, WipeForAResetKeepsExactlyTheIdentityItNeeds) {
    // The device identifier survives each wipe. Restoring the customer adds the code and the
    // customer id, but with a blank code the id is dropped and the blank code itself stays.
    const std::vector<WipeCase> cases = {
        {false, "SHOP", {}, {{"4DeviceIdentifier", std::string("ABC")}}},
        {true,
         "SHOP",
         {{"2customerCode", std::string("SHOP")}},
         {{"3CustomerId", std::int32_t{7}}, {"4DeviceIdentifier", std::string("ABC")}}},
        {true, " ", {{"2customerCode", std::string(" ")}}, {{"4DeviceIdentifier", std::string("ABC")}}},
    };
    for (const auto& [restoreCustomer, customerCode, editable, nonEditable] : cases) {
        SCOPED_TRACE(std::to_string(restoreCustomer) + " '" + customerCode + "'");
        for (const char* kept : {"APIBaseURL", "HoldOnboarding", "LumAppWidth", "LumAppHeight"})
            SettingsHelper::SaveLocalStorageValue(kept, std::string("kept"));
        for (const char* gone : {"SeverDeviceAuthToken", "5DeviceIdentifierSeverGenerated", "AppNotActive"})
            SettingsHelper::SaveLocalStorageValue(gone, std::string("gone"));
        // The last argument picks the composite: true for the editable one, false for the other.
        // The server address and the panel time are there to be wiped.
        SettingsHelper::AddSetting("2customerCode", customerCode, true);
        SettingsHelper::AddSetting("1localServerIP", std::string("10.0.0.9"), true);
        SettingsHelper::AddSetting("3CustomerId", std::int32_t{7}, false);
        SettingsHelper::AddSetting("4DeviceIdentifier", std::string("ABC"), false);
        SettingsHelper::AddSetting("panelOnTime", std::string("09:00:00"), false);
        WriteFile(Local() / "DeviceModel" / "DeviceModel.txt", "{}");
        WriteFile(Local() / "SQLiteDB.sqlite", "");
        // The temporary folder lies outside the local folder and must come through the wipe with
        // its files.
        WriteFile(LumUtility::TemporaryFolder() / "Package" / "config.txt", "copy");

        LumUtility::ClearAppDataAndSettings(restoreCustomer);

        EXPECT_TRUE(fs::is_empty(Local()));
        EXPECT_TRUE(fs::exists(LumUtility::TemporaryFolder() / "Package" / "config.txt"));
        std::set<std::string> keys;
        for (const auto& key : context.Context().Settings().Keys()) keys.insert(key);
        // Each composite is itself one key in the store. A plain wipe therefore leaves five keys,
        // the four kept values plus NonEditableSetting, and a wipe that restores the customer
        // leaves six.
        std::set<std::string> expectedKeys = {"APIBaseURL", "HoldOnboarding", "LumAppWidth", "LumAppHeight",
                                              "NonEditableSetting"};
        if (restoreCustomer) expectedKeys.insert("EditableSetting");
        EXPECT_EQ(keys, expectedKeys);
        EXPECT_EQ(SettingsHelper::EditableSettings(), editable);
        EXPECT_EQ(SettingsHelper::NonEditableSettings(), nonEditable);
        // Empties the store so that a key kept in this round cannot satisfy the check of the next
        // one.
        context.Context().Settings().RemoveAllExcept({});
    }
}

TEST_F(LumUtilityFilesTest, UnzippingReplacesThePackageFolder) {
    // A name ending in a slash is a folder entry. "x64" has no entry of its own, so unpacking must
    // create it for the file inside.
    testing::WriteZip(Local() / "first.zip", {{"App.msix", "one"}, {"Dependencies/", ""}, {"Dependencies/x64/lib.appx", "two"}});
    testing::WriteZip(Local() / "second.zip", {{"Other.msix", "three"}});
    ASSERT_TRUE(LumUtility::GetUnZippedFile("first.zip"));
    const fs::path package = Local() / "UpgradePackage";
    EXPECT_EQ(ReadFile(package / "App.msix"), "one");
    EXPECT_EQ(ReadFile(package / "Dependencies" / "x64" / "lib.appx"), "two");

    ASSERT_TRUE(LumUtility::GetUnZippedFile("second.zip"));
    // Nothing of the first package may remain, or files of two packages would mix. The archive
    // itself is kept.
    EXPECT_EQ(Names(package), std::set<std::string>{"Other.msix"});
    EXPECT_TRUE(fs::exists(Local() / "second.zip"));

    EXPECT_FALSE(LumUtility::GetUnZippedFile("missing.zip"));
    WriteFile(Local() / "broken.zip", "not a zip archive");
    EXPECT_FALSE(LumUtility::GetUnZippedFile("broken.zip"));
}

TEST_F(LumUtilityFilesTest, AnUnpackedUpgradePackageHasTheModesOfAnInstalledTreeWhateverTheUmask) {
    testing::WriteZip(Local() / "tree.zip",
                      {{"bin/", ""}, {"bin/lumora", "program"}, {"bin/tool", "setuid program"},
                       {"share/lumora/Info.txt", "text"}, {"share/lumora/open.txt", "writable by all"},
                       {"README", "made elsewhere"}},
                      {{"bin/", S_IFDIR | 0700}, {"bin/lumora", S_IFREG | 0700}, {"bin/tool", S_IFREG | 06777},
                       {"share/lumora/Info.txt", S_IFREG | 0600}, {"share/lumora/open.txt", S_IFREG | 0666}});
    // The umask belongs to the whole process, so it is changed for this one call and put back
    // before the assertion, which could leave the test early.
    const mode_t previous = ::umask(077);
    const bool unpacked = LumUtility::GetUnZippedFile("tree.zip");
    ::umask(previous);
    ASSERT_TRUE(unpacked);
    const fs::path package = Local() / "UpgradePackage";
    const auto modeOf = [&](const std::string& name) {
        // These permissions include the set-id bits, so a surviving setuid bit would show as 04755
        // instead of 0755.
        return static_cast<unsigned>(fs::status(package / name).permissions());
    };
    // The files listed come out as (mode & 0755) | 0644: 0700 gives 0744, 06777 gives 0755 and
    // 0666 gives 0644. Folders get 0755 whether or not they have an entry, and README, which
    // declares no mode, gets 0644.
    const std::pair<const char*, unsigned> expected[] = {
        {"", 0755},          {"bin", 0755},       {"bin/lumora", 0744}, {"bin/tool", 0755}, {"share", 0755},
        {"share/lumora", 0755}, {"share/lumora/Info.txt", 0644}, {"share/lumora/open.txt", 0644}, {"README", 0644},
    };
    for (const auto& [name, mode] : expected) EXPECT_EQ(modeOf(name), mode) << name;
}

// Sets the 32-bit little-endian field at the offset after every record with the signature.
void PatchZipField(std::string& archive, std::uint32_t signature, std::size_t offset, std::uint32_t value) {
    // Builds the signature with its lowest byte first, the order in which it lies in the archive,
    // so 0x04034b50 starts with byte 0x50.
    const std::string mark{static_cast<char>(signature & 0xFF), static_cast<char>((signature >> 8) & 0xFF),
                           static_cast<char>((signature >> 16) & 0xFF), static_cast<char>(signature >> 24)};
    // Matching is by bytes alone, so the data must not contain the signature by chance, and each
    // record must reach four bytes past the offset. The value 1000 is written as E8 03 00 00.
    for (std::size_t at = archive.find(mark); at != std::string::npos; at = archive.find(mark, at + 4))
        for (int byte = 0; byte < 4; ++byte) archive[at + offset + byte] = static_cast<char>((value >> (8 * byte)) & 0xFF);
}

TEST_F(LumUtilityFilesTest, AnArchiveUnpackingBeyondTheStorageReserveOrItsDeclaredSizesIsRefusedWhole) {
    constexpr std::uint64_t kVolume = std::uint64_t{1} << 30;
    constexpr std::uint64_t kRoom = 16 << 20;
    // Replaces the real disk with a fixed volume of 1 GiB, so the outcome does not depend on the
    // machine. The room of 16 MiB lies between the 8 MiB archive that must unpack and the 64 MiB
    // one that must not.
    LumUtility::SetVolumeSpaceSource([] { return LumUtility::VolumeSpace{kVolume / 5 + kRoom, kVolume}; });
    auto logs = std::make_shared<testing::CapturingLogSink>();
    LogHelper::InstallSink(logs);
    const fs::path package = Local() / "UpgradePackage";

    // A bomb: 64 MiB of zeros deflate to some 64 KiB.
    testing::WriteZip(Local() / "bomb.zip", {{"small.txt", "fine"}, {"zeros.bin", std::string(64 << 20, '\0')}});
    EXPECT_LT(fs::file_size(Local() / "bomb.zip"), 1u << 20);
    EXPECT_FALSE(LumUtility::GetUnZippedFile("bomb.zip"));
    // The small entry alone would fit, but refusal covers the whole archive, so not even the
    // folder is left.
    EXPECT_FALSE(fs::exists(package));
    // Log lines are written by jobs, so the sink can be searched only once they are done. The
    // expected size is 67,108,864 zeros plus the 4 bytes of "fine".
    LogHelper::WaitUntilIdle();
    EXPECT_TRUE(logs->Contains("refused zip archive bomb.zip: it unpacks to 67108868 bytes"));

    // The same bytes declaring 1000 bytes each: the copy stops at the declared size.
    std::string lying = ReadFile(Local() / "bomb.zip");
    // The declared size stands in the local header and again in the central directory, so both are
    // patched. Two entries of 1000 bytes fit the room, which lets the archive past the size check
    // and leaves the refusal to the copy.
    PatchZipField(lying, 0x04034b50, 22, 1000);
    PatchZipField(lying, 0x02014b50, 24, 1000);
    WriteFile(Local() / "lying.zip", lying);
    EXPECT_FALSE(LumUtility::GetUnZippedFile("lying.zip"));
    EXPECT_FALSE(fs::exists(package));

    // Within the room it unpacks.
    testing::WriteZip(Local() / "fits.zip", {{"zeros.bin", std::string(8 << 20, '\0')}});
    EXPECT_TRUE(LumUtility::GetUnZippedFile("fits.zip"));
    EXPECT_EQ(fs::file_size(package / "zeros.bin"), 8u << 20);
    // Takes the capturing sink out again so that later tests do not log into it.
    LogHelper::InstallSink(nullptr);
}

TEST_F(LumUtilityFilesTest, UnzippingRefusesEntriesLeavingThePackageFolder) {
    // Seen from the package folder, the relative names resolve to evil.txt in the local folder,
    // the last one only if backslashes count as separators. The third is absolute.
    for (const char* hostile : {"../evil.txt", "Sub/../../evil.txt", "/tmp/evil.txt", "Sub\\..\\..\\evil.txt"}) {
        SCOPED_TRACE(hostile);
        testing::WriteZip(Local() / "hostile.zip", {{"good.txt", "fine"}, {hostile, "evil"}});
        EXPECT_FALSE(LumUtility::GetUnZippedFile("hostile.zip"));
        // The harmless entry comes first in the archive, yet it must not be unpacked either.
        EXPECT_FALSE(fs::exists(Local() / "UpgradePackage"));
        EXPECT_FALSE(fs::exists(Local() / "evil.txt"));
        EXPECT_FALSE(fs::exists(context.Root() / "evil.txt"));
    }
}

TEST_F(LumUtilityFilesTest, TemporaryFolderLiesBesideTheLocalFolder) {
    EXPECT_EQ(LumUtility::TemporaryFolder(), context.Root() / "Temp");
    WriteFile(LumUtility::TemporaryFolder() / "Package" / "Config" / "config.txt", "settings");
    WriteFile(LumUtility::TemporaryFolder() / "loose.txt", "loose");
    EXPECT_EQ(LumUtility::GetStorageFolder("Package"), LumUtility::TemporaryFolder() / "Package");
    EXPECT_EQ(LumUtility::GetStorageFolder("Missing"), std::nullopt);
    // The temporary folder's readers answer a bad name with an empty optional, where LocalFilePath
    // throws.
    EXPECT_EQ(LumUtility::GetStorageFolder(".."), std::nullopt);
    EXPECT_EQ(LumUtility::GetStorageFile("config.txt", "Package\\Config"), "settings");
    EXPECT_EQ(LumUtility::GetStorageFile("config.txt", "Package/Config"), "settings");
    EXPECT_EQ(LumUtility::GetStorageFile("config.txt", "Package\\Missing"), std::nullopt);
    EXPECT_EQ(LumUtility::GetStorageFile("lumora.conf", ".."), std::nullopt);
    // This path climbs to the root and comes back down to the existing Config folder, so it is
    // refused for its dot-dot parts and not for where it ends.
    EXPECT_EQ(LumUtility::GetStorageFile("config.txt", "Package\\..\\..\\Temp\\Package\\Config"), std::nullopt);

    LumUtility::ClearTempFolderStorage();
    EXPECT_TRUE(fs::is_empty(LumUtility::TemporaryFolder()));
}

TEST_F(LumUtilityFilesTest, DocumentsAndPackageFiles) {
    LumUtility::WriteTextInMyDocument("VeltrixPackagePath.txt", "first");
    // The second write replaces the first text instead of adding to it.
    LumUtility::WriteTextInMyDocument("VeltrixPackagePath.txt", Local().string());
    EXPECT_EQ(ReadFile(context.Context().Paths().documentsFolder / "VeltrixPackagePath.txt"), Local().string());

    const fs::path assets = context.Context().Paths().assetsFolder;
    EXPECT_EQ(LumUtility::PackageFilePath("ms-appx:///Assets/Info.txt"), assets / "Info.txt");
    // In turn: a climb out of the assets, another package folder, another scheme, and an address
    // without a file name.
    for (const char* address : {"ms-appx:///Assets/../CMakeLists.txt", "ms-appx:///Other/Info.txt",
                                "file:///etc/passwd", "ms-appx:///Assets/"}) {
        SCOPED_TRACE(address);
        EXPECT_THROW(LumUtility::PackageFilePath(address), std::invalid_argument);
    }
    // The address is valid but the file is missing, which is an error here, while
    // ReadJsonFromTextFile gives nothing for a missing file.
    EXPECT_THROW(LumUtility::ReadJsonFromFilePath<LumInfo>("ms-appx:///Assets/NoSuchFile.txt"), std::exception);
}

}  // namespace
}  // namespace lumora
