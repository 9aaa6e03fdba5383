/*
 * Checks the image renderer by what it paints, the asset it reports as shown and the failures it
 * records. A test first stores or leaves out a content file, then ShowImage builds a control
 * through the factory and loads it to the end, so the file has to be in place before that call.
 * RaiseDownloaded stands in for the download pipeline and raises the completed event from a second
 * thread.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "UserControls/ImageControl.h"
#include "download/ContentFiles.h"
#include "download/DownloadInfo.h"
#include "foundation/LumConstants.h"
#include "foundation/LumEventListner.h"
#include "qt/QtViewFixture.h"

namespace lumora::testing {
namespace {

using namespace std::chrono_literals;

// Serves as both the item's id and, as text, the name of its file in the content folder.
constexpr std::int32_t kContentId = 101;

class ImageControlTest : public QtViewFixture {
protected:
    // Black under the cell lets a test tell bare background from a painted picture.
    ImageControlTest() { root->SetBackgroundColor(ArgbColor{255, 0, 0, 0}); }

    std::shared_ptr<ImageControl> ShowImage(bool isStretched = false) {
        MediaContent content;
        content.ContentId = kContentId;
        content.ContentType = MediaContentType::Image;
        content.ContentText = std::to_string(kContentId);
        content.IsStretched = isStretched;
        auto image = std::dynamic_pointer_cast<ImageControl>(factory.Create(RendererClass::ImageControl, *root));
        image->SetParameters(ParametersFor(content));
        Load(*image);
        return image;
    }

    // Kept apart from ShowImage because ASSERT_TRUE returns from the enclosing function without a
    // value and so needs a void one.
    static void Load(ImageControl& image) {
        auto load = image.LoadAsync();
        ASSERT_TRUE(WaitUntil([&] { return load.IsCompleted(); }));
    }

    QColor HostPixel(int x, int y) { return PixelOf(&host, {x, y}); }

    static void RaiseDownloaded(const std::string& fileId) {
        auto info = std::make_shared<DownloadInfo>();
        info->SetFileId(fileId);
        // The join ensures that the raising call has returned, but work handed on to the test's
        // thread still needs its event loop, so callers wait afterwards.
        std::thread pipeline([info] { LumEventListner::RaiseFileDownloadingCompletedEvent(info); });
        pipeline.join();
    }
};

TEST_F(ImageControlTest, AStoredPictureIsFittedIntoTheCellOrStretchedToIt) {
    StoreContent(std::to_string(kContentId), PngOf(Qt::red, 20, 20));

    // A square picture fitted into a wider cell leaves bars at its sides: the middle is red while
    // x = 20 is still black. Stretched, the same point turns red.
    const auto fitted = ShowImage(false);
    EXPECT_EQ(fitted->ShownAsset(), "");
    EXPECT_EQ(HostPixel(160, 90), QColor(Qt::red));
    EXPECT_EQ(HostPixel(20, 90), QColor(Qt::black));
    root->ClearChildren();

    ShowImage(true);
    EXPECT_EQ(HostPixel(20, 90), QColor(Qt::red));
    EXPECT_TRUE(Failures().empty());
}

TEST_F(ImageControlTest, AMissingUndecryptableOrUndecodableFileShowsItsPictureAndRecordsOneFailure) {
    struct Case {
        const char* name;
        std::optional<std::string> plainBytes;
        std::optional<std::string> rawFile;
        const char* picture;
        bool decoderMessage;
    };
    // Each row says what lies on disk: nothing, raw bytes that were never encrypted, or properly
    // stored bytes that are no valid picture.
    const Case cases[] = {
        {"missing", std::nullopt, std::nullopt, LumConstants::NOT_FOUND_IMAGE_PIC_URL, false},
        {"not encrypted", std::nullopt, std::string(100, 'x'), LumConstants::NO_IMAGE_PIC_URL, false},
        {"no picture", std::string("\x89PNG but broken"), std::nullopt, LumConstants::NO_IMAGE_PIC_URL, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto file = ContentFiles::Folder() / std::to_string(kContentId);
        // Takes away the file of the previous row, which would otherwise be found again.
        std::filesystem::remove(file);
        if (test.plainBytes) StoreContent(std::to_string(kContentId), *test.plainBytes);
        if (test.rawFile) std::ofstream(file, std::ios::binary) << *test.rawFile;
        // Failures pile up over the rows, so each row is measured against the count before it.
        const std::size_t before = Failures().size();

        const auto image = ShowImage();
        EXPECT_EQ(image->ShownAsset(), test.picture);
        ASSERT_EQ(Failures().size(), before + 1);
        // The decoder's own wording is not pinned down; it only has to be present and differ from
        // the general message.
        if (test.decoderMessage) {
            EXPECT_NE(Failures().back(), LumConstants::CONTENT_NOT_AVAILABLE);
            EXPECT_FALSE(Failures().back().empty());
        } else {
            EXPECT_EQ(Failures().back(), LumConstants::CONTENT_NOT_AVAILABLE);
        }
        // The placeholder is painted over the cell.
        EXPECT_NE(HostPixel(160, 90), QColor(Qt::black));
        root->ClearChildren();
    }
}

TEST_F(ImageControlTest, TheDownloadOfItsOwnFileReplacesThePlaceholderAndNothingReachesItAfterRemoval) {
    const auto image = ShowImage();
    ASSERT_EQ(image->ShownAsset(), LumConstants::NOT_FOUND_IMAGE_PIC_URL);
    StoreContent(std::to_string(kContentId), PngOf(Qt::green, 16, 9));

    // An event for another file must change nothing, although the right file is already stored by
    // now.
    RaiseDownloaded("999");
    RunEventsFor(200ms);
    EXPECT_EQ(image->ShownAsset(), LumConstants::NOT_FOUND_IMAGE_PIC_URL);

    RaiseDownloaded(std::to_string(kContentId));
    ASSERT_TRUE(WaitUntil([&] { return image->ShownAsset().empty(); }));
    EXPECT_EQ(HostPixel(160, 90), QColor(Qt::green));
    // The one failure comes from the first load, when the file was missing; the successful reload
    // adds none.
    EXPECT_EQ(Failures().size(), 1u);

    // The test still holds the control through its pointer, so removal from the root, not
    // destruction, has to end its reaction to downloads. With the file gone, a further load would
    // show up as a second failure.
    root->ClearChildren();
    std::filesystem::remove(ContentFiles::Folder() / std::to_string(kContentId));
    RaiseDownloaded(std::to_string(kContentId));
    RunEventsFor(200ms);
    EXPECT_EQ(Failures().size(), 1u);
}

}  // namespace
}  // namespace lumora::testing
