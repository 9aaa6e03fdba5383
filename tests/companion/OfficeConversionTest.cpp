/*
 * Converts office documents to a PDF in a page folder and checks the result code, the page count
 * and the files around it. Two tests use a real soffice; the others use a shell script under that
 * name, which lets them fail, hang or succeed at will. ConvertToPdf is called directly with
 * document, folder, program and time limit, while the companion actions take their paths from
 * stored settings. Working names beside the page folder, ".lock" and ".writing", keep a second run
 * out and keep unfinished pages away from the finished ones.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QPdfDocument>
#include <chrono>
#include <cstdlib>
#include <fstream>

#include "companion/CompanionActions.h"
#include "companion/OfficeConversion.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityDocuments.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/SettingsHelper.h"
#include "support/OfficeSamples.h"
#include "support/ScopedEnvironmentValue.h"
#include "support/TestAppContext.h"

namespace lumora::companion {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Gives -1 when the file is missing or is no readable PDF, so a failed load cannot pass for a page
// count.
int PageCountOf(const fs::path& pdf) {
    QPdfDocument document;
    if (document.load(QString::fromStdString(pdf.string())) != QPdfDocument::Error::None) return -1;
    return document.pageCount();
}

// A stand-in for soffice: a script with the body.
fs::path FakeSoffice(const fs::path& folder, const std::string& body) {
    // The name is fixed, so a second call with the same folder replaces the script of the first.
    const fs::path script = folder / "soffice";
    std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(script, fs::perms::owner_all);
    return script;
}

class OfficeConversionTest : public ::testing::Test {
protected:
    // Creates the folder on every call, which does nothing when it exists, so tests can write into
    // the result at once.
    fs::path MediaFolder() const {
        const fs::path folder = LumUtility::LocalFolder() / LumConstants::CONTENT_FOLDER_NAME;
        fs::create_directories(folder);
        return folder;
    }

    testing::TestAppContext context;
};

TEST_F(OfficeConversionTest, AWordDocumentBecomesOnePdfOfItsPagesOncePerVersion) {
    // The tests with a real program dereference FindSoffice() further down, so they must not go on
    // when it finds none.
    REQUIRE_SOFFICE();
    const auto word = testing::MakeWordDocument(context.Root(), {"First page", "Second page"});
    ASSERT_TRUE(word);
    const fs::path document = MediaFolder() / "57_o";
    fs::copy_file(*word, document);
    const fs::path pages = MediaFolder() / "57_doc";
    const fs::path soffice = *FindSoffice();

    EXPECT_EQ(ConvertToPdf(document, pages, soffice, kConversionTimeout), ConversionResult::Converted);
    EXPECT_EQ(PageCountOf(pages / LumUtility::DOCUMENT_PAGES_FILE), 2);
    EXPECT_FALSE(fs::exists(MediaFolder() / "57_doc.writing"));
    // The document has not changed since the last run, so the pages are kept and nothing is
    // converted again.
    EXPECT_EQ(ConvertToPdf(document, pages, soffice, kConversionTimeout), ConversionResult::AlreadyCurrent);

    const auto longer = testing::MakeWordDocument(context.Root(), {"One", "Two", "Three"});
    ASSERT_TRUE(longer);
    // The same path now holds three pages instead of two. The result has to be Converted again,
    // which shows that the check looks at the document and not just at whether a PDF exists.
    // Without overwrite_existing, copy_file would throw on the existing name.
    fs::copy_file(*longer, document, fs::copy_options::overwrite_existing);
    EXPECT_EQ(ConvertToPdf(document, pages, soffice, kConversionTimeout), ConversionResult::Converted);
    EXPECT_EQ(PageCountOf(pages / LumUtility::DOCUMENT_PAGES_FILE), 3);
}

TEST_F(OfficeConversionTest, APresentationBecomesOnePdfPagePerSlide) {
    REQUIRE_SOFFICE();
    const auto presentation = testing::MakePresentation(context.Root(), {"Slide one", "Slide two", "Slide three"});
    ASSERT_TRUE(presentation);
    const fs::path document = MediaFolder() / "88_o";
    fs::copy_file(*presentation, document);
    EXPECT_EQ(ConvertToPdf(document, MediaFolder() / "88_ppt", *FindSoffice(), kConversionTimeout),
              ConversionResult::Converted);
    EXPECT_EQ(PageCountOf(MediaFolder() / "88_ppt" / LumUtility::DOCUMENT_PAGES_FILE), 3);
}

TEST_F(OfficeConversionTest, ASecondConversionOfTheSameFolderIsBusyAndAFailedOneLeavesThePagesThere) {
    const fs::path document = MediaFolder() / "5_o";
    std::ofstream(document) << "a document";
    const fs::path pages = MediaFolder() / "5_doc";
    fs::create_directories(pages);
    std::ofstream(pages / LumUtility::DOCUMENT_PAGES_FILE) << "earlier pages";

    // Takes the lock that a running conversion of "5_doc" would hold. flock belongs to the open
    // file, not to the process, so a second open of the same lock file conflicts even within this
    // test. Closing the descriptor releases it for the next step.
    const int descriptor = ::open((MediaFolder() / "5_doc.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(::flock(descriptor, LOCK_EX), 0);
    EXPECT_EQ(ConvertToPdf(document, pages, FakeSoffice(context.Root(), "exit 0"), 5s), ConversionResult::Busy);
    ::close(descriptor);

    // The program now runs and exits with 1. The earlier pages must survive, so new pages may
    // replace them only after a success.
    EXPECT_EQ(ConvertToPdf(document, pages, FakeSoffice(context.Root(), "echo broken; exit 1"), 5s),
              ConversionResult::Failed);
    std::string kept;
    std::getline(std::ifstream(pages / LumUtility::DOCUMENT_PAGES_FILE), kept);
    EXPECT_EQ(kept, "earlier pages");
    EXPECT_FALSE(fs::exists(MediaFolder() / "5_doc.writing"));
}

TEST_F(OfficeConversionTest, AConversionThatHangsIsStoppedWithWhatItStartedAtTheTimeOut) {
    const fs::path document = MediaFolder() / "6_o";
    std::ofstream(document) << "a document";
    const fs::path marker = context.Root() / "child.pid";
    // The script starts a child in the background, records its process id and waits. Stopping just
    // the shell would leave the sleep running, so the test can tell whether the child was stopped
    // too.
    const auto soffice = FakeSoffice(context.Root(), "sleep 60 & echo $! > '" + marker.string() + "'; wait");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(ConvertToPdf(document, MediaFolder() / "6_doc", soffice, 500ms), ConversionResult::Failed);
    // Far above the 500 ms limit, to allow for a slow machine, and far below the 60 seconds of the
    // sleep, so waiting for the child would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_FALSE(fs::exists(MediaFolder() / "6_doc"));
    pid_t child = 0;
    std::ifstream(marker) >> child;
    ASSERT_GT(child, 0);
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
        // Signal 0 sends nothing and just tests whether the process exists. A killed child keeps
        // its id until it is reaped, so the loop allows up to 2 seconds (200 times 10 ms).
        gone = ::kill(child, 0) != 0;
        if (!gone) ::usleep(10000);
    }
    EXPECT_TRUE(gone);
}

TEST_F(OfficeConversionTest, TheOfficeCheckTellsWhetherSofficeIsPresent) {
    const CompanionActions actions;
    testing::ScopedEnvironmentValue soffice("LUMORA_SOFFICE", FakeSoffice(context.Root(), "exit 0").string());
    // Done means that the check ran; its answer is in the stored setting. That is why the run with
    // a missing program below also gives Done, with the setting turned to false.
    EXPECT_EQ(actions.Run(LumConstants::GROUP_ACTION_IS_OFFICE_INSTALLED), ActionResult::Done);
    EXPECT_TRUE(platform::ToBoolean(SettingsHelper::GetLocalStorageValue(LumConstants::SETTING_IS_OFFICE_INSTALLED)));
    soffice.Set((context.Root() / "missing").string());
    EXPECT_EQ(actions.Run(LumConstants::GROUP_ACTION_IS_OFFICE_INSTALLED), ActionResult::Done);
    EXPECT_FALSE(platform::ToBoolean(SettingsHelper::GetLocalStorageValue(LumConstants::SETTING_IS_OFFICE_INSTALLED)));
}

TEST_F(OfficeConversionTest, TheViewerActionsConvertOnlyEntriesOfTheMediaFolder) {
    const CompanionActions actions;
    const testing::ScopedEnvironmentValue soffice("LUMORA_SOFFICE", FakeSoffice(context.Root(), "exit 0").string());
    struct Case {
        std::string document;
        std::string folder;
    };
    const std::string media = MediaFolder().string();
    // In turn: a document outside the media folder, a page folder outside it, a document that
    // starts with the media folder's path but leaves it through "..", and two empty paths. The
    // third shows that comparing the start of the text would not be enough.
    for (const Case& test : {Case{"/etc/passwd", media + "/1_doc"}, Case{media + "/1_o", "/tmp/1_doc"},
                             Case{media + "/../1_o", media + "/1_doc"}, Case{"", ""}}) {
        SCOPED_TRACE(test.document + " " + test.folder);
        // The action has no path parameters; it reads these two settings, so they must be saved
        // before each run.
        SettingsHelper::SaveLocalStorageValue(LumUtility::FILE_PATH_WORD_KEY, test.document);
        SettingsHelper::SaveLocalStorageValue(LumUtility::FOLDER_PATH_WORD_KEY, test.folder);
        EXPECT_EQ(actions.Run(LumConstants::GROUP_ACTION_WORD_VIEWER), ActionResult::Failed);
    }
    EXPECT_FALSE(fs::exists("/tmp/1_doc"));
}

}  // namespace
}  // namespace lumora::companion
