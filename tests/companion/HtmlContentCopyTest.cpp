/*
 * Runs the copy of an HTML folder from Documents into the local folder and checks both its result
 * and the files left behind. The copy takes no arguments: source and destination travel through
 * two stored settings, which HandOver writes before each run. A good run replaces the destination
 * as a whole, and a refused one returns Failed with the earlier content untouched. The fixture
 * hands over a valid pair, so a test changes just the part it is about.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "companion/HtmlContentCopy.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/SettingsHelper.h"
#include "support/TestAppContext.h"

namespace lumora::companion {
namespace {

namespace fs = std::filesystem;
using C = LumConstants;

// A file that cannot be opened reads as empty text, so a missing copy shows up as a failed
// comparison.
std::string Read(const fs::path& file) {
    std::ifstream input(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
}

void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A touch page folder "kiosk" in the Documents folder, handed over as the player does.
class HtmlContentCopyTest : public ::testing::Test {
protected:
    // Relies on the context member, which is built before this body runs and supplies the
    // Documents folder.
    HtmlContentCopyTest() {
        Write(Source() / "index.html", "<html>v2</html>");
        Write(Source() / "css" / "site.css", "body{}");
        HandOver(Source(), Destination());
    }

    fs::path Documents() { return context.Context().Paths().documentsFolder; }
    fs::path Source() { return Documents() / "kiosk"; }
    fs::path Destination() const { return LumUtility::LocalFolder() / "kiosk"; }

    static void HandOver(const fs::path& source, const fs::path& destination) {
        SettingsHelper::SaveLocalStorageValue(C::HTML_CONTENT_SOURCE_PATH, source.string());
        SettingsHelper::SaveLocalStorageValue(C::HTML_CONTENT_DESTINATION_PATH, destination.string());
    }

    testing::TestAppContext context;
};

TEST_F(HtmlContentCopyTest, TheFolderIsCopiedWholeAndReplacesTheEarlierCopy) {
    ASSERT_EQ(CompanionActions{}.Run(C::GROUP_ACTION_COPY_HTML_CONTENT), ActionResult::Done);
    EXPECT_EQ(Read(Destination() / "index.html"), "<html>v2</html>");
    EXPECT_EQ(Read(Destination() / "css" / "site.css"), "body{}");

    // Removing the source first takes "css" out of it. A copy that merged would leave the old
    // "css" in the destination, so its absence below proves the replacement.
    fs::remove_all(Source());
    Write(Source() / "index.html", "<html>v3</html>");
    ASSERT_EQ(CopyHtmlContentToLocal(), ActionResult::Done);

    EXPECT_EQ(Read(Destination() / "index.html"), "<html>v3</html>");
    EXPECT_FALSE(fs::exists(Destination() / "css"));
    // Names ending in ".copying" are the copy's working folders; one left here would mean that the
    // swap was not finished.
    for (const auto& entry : fs::directory_iterator(LumUtility::LocalFolder()))
        EXPECT_FALSE(entry.path().filename().string().ends_with(".copying")) << entry.path();
}

TEST_F(HtmlContentCopyTest, ASourceWithALinkChangesNothing) {
    // Puts v2 in place first, so that the refusal below has an earlier copy it could damage.
    ASSERT_EQ(CopyHtmlContentToLocal(), ActionResult::Done);
    Write(Source() / "index.html", "<html>v3</html>");
    fs::create_symlink("/etc/passwd", Source() / "passwd");

    EXPECT_EQ(CopyHtmlContentToLocal(), ActionResult::Failed);
    EXPECT_EQ(Read(Destination() / "index.html"), "<html>v2</html>");
    // symlink_status looks at the entry itself and does not follow it, so a copied link would be
    // noticed even if its target did not exist.
    EXPECT_FALSE(fs::exists(fs::symlink_status(Destination() / "passwd")));
}

TEST_F(HtmlContentCopyTest, ThePlayersOwnFoldersAreNeverReplaced) {
    // The pair has the shape of a valid one, a folder of Documents and a direct child of the local
    // folder. The name of the destination is what must cause the refusal.
    const fs::path media = LumUtility::LocalFolder() / C::CONTENT_FOLDER_NAME;
    Write(media / "101", "stored media");
    Write(Documents() / C::CONTENT_FOLDER_NAME / "index.html", "<html></html>");
    HandOver(Documents() / C::CONTENT_FOLDER_NAME, media);

    EXPECT_EQ(CopyHtmlContentToLocal(), ActionResult::Failed);
    EXPECT_EQ(Read(media / "101"), "stored media");
    EXPECT_FALSE(fs::exists(media / "index.html"));
}

TEST_F(HtmlContentCopyTest, HandOversOutsideTheirFoldersAreRefused) {
    const fs::path elsewhere = context.Root() / "elsewhere";
    Write(elsewhere / "index.html", "x");
    // Each pair breaks one rule: a source outside Documents, a destination outside the local
    // folder, one that climbs out with "..", one that is not a direct child, a source that does
    // not exist and an empty destination.
    const std::pair<fs::path, fs::path> cases[] = {
        {elsewhere, Destination()},
        {Source(), elsewhere / "kiosk"},
        {Source(), LumUtility::LocalFolder() / ".."},
        {Source(), LumUtility::LocalFolder() / "nested" / "kiosk"},
        {Documents() / "missing", Destination()},
        {Source(), fs::path()},
    };
    for (const auto& [source, destination] : cases) {
        SCOPED_TRACE(source.string() + " -> " + destination.string());
        HandOver(source, destination);
        EXPECT_EQ(CopyHtmlContentToLocal(), ActionResult::Failed);
        // No copy has succeeded in this test, so the valid destination must not exist after any
        // case.
        EXPECT_FALSE(fs::exists(Destination()));
        EXPECT_FALSE(fs::exists(elsewhere / "kiosk"));
    }
}

}  // namespace
}  // namespace lumora::companion
