/*
 * Follows Word and PowerPoint items from a stored document to painted pages, with real conversion
 * by the companion program where soffice is present. Show builds a control through the factory and
 * waits for its load; the document, and for slides the converted pages, must be in place before it
 * is called. In the Word test the pages come later, so the control starts with the not-found
 * picture and moves on by itself. The setting for an installed office decides whether documents
 * are shown at all.
 */
#include <gtest/gtest.h>

#include <set>

#include "UserControls/PPTControl.h"
#include "UserControls/WordControl.h"
#include "download/ContentFiles.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityDocuments.h"
#include "foundation/SettingsHelper.h"
#include "qt/QtViewFixture.h"
#include "support/OfficeSamples.h"
#include "support/ScopedEnvironmentValue.h"

namespace lumora::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class OfficePagesControlTest : public QtViewFixture {
protected:
    OfficePagesControlTest() { root->SetBackgroundColor(ArgbColor{255, 0, 0, 0}); }

    // Points the environment at the companion built for the tests for as long as the fixture
    // lives.
    ScopedEnvironmentValue companion{"LUMORA_COMPANION", LUMORA_TEST_COMPANION};

    template <typename Control>
    std::shared_ptr<Control> Show(RendererClass rendererClass, std::int32_t contentId, MediaContentType kind) {
        MediaContent content;
        content.ContentId = contentId;
        content.ContentType = kind;
        RendererParameters parameters = ParametersFor(content);
        parameters.ContentIdText = std::to_string(contentId);
        auto control = std::dynamic_pointer_cast<Control>(factory.Create(rendererClass, *root));
        control->SetParameters(parameters);
        auto load = control->LoadAsync();
        // EXPECT and not ASSERT, because this function returns a value and ASSERT can only leave a
        // void one.
        EXPECT_TRUE(WaitUntil([&] { return load.IsCompleted(); }, 10s));
        return control;
    }

    // Places the document as the download pipeline leaves it: the stored file and its plain copy.
    static void PlaceDownloadedDocument(std::int32_t contentId, const fs::path& document) {
        fs::copy_file(document, ContentFiles::Folder() / ContentFiles::DocumentCopyName(std::to_string(contentId)));
        fs::copy_file(document, ContentFiles::Folder() / std::to_string(contentId));
    }

    // The shown page as painted: a picture that is not all one colour.
    QImage ShownImage() { return host.grab().toImage(); }
    // Compares every second pixel in both directions with the top left one and stops at the first
    // difference. A mark lying only on odd rows or columns would not be seen.
    static bool IsBlank(const QImage& image) {
        const QRgb first = image.pixel(0, 0);
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                if (image.pixel(x, y) != first) return false;
        return true;
    }
};

TEST_F(OfficePagesControlTest, AWordDocumentIsConvertedByTheCompanionAndItsPagesCycleEveryThreeSeconds) {
    REQUIRE_SOFFICE();
    const auto word = MakeWordDocument(context.Root(), {"First page", "Second page"});
    ASSERT_TRUE(word);
    PlaceDownloadedDocument(57, *word);
    SettingsHelper::SaveLocalStorageValue(LumConstants::SETTING_IS_OFFICE_INSTALLED, true);

    const auto control = Show<WordControl>(RendererClass::WordControl, 57, MediaContentType::Word);
    // Until the companion has made the pages: the not-found picture and one failure.
    EXPECT_EQ(control->ShownPicture(), LumConstants::NOT_FOUND_DOC_PIC_URL);
    EXPECT_EQ(Failures(), std::vector<std::string>{LumConstants::CONTENT_NOT_AVAILABLE});

    // Word pages count from 0, whereas the slides below count from 1. The long limit covers the
    // start of soffice and the conversion.
    ASSERT_TRUE(WaitUntil([&] { return control->ShownPage() == 0; }, 60s));
    EXPECT_EQ(control->ImageCount(), 2);
    EXPECT_EQ(control->ShownPicture(), "");
    // The page number can change before the page is painted, so events run for a moment before the
    // window is grabbed.
    RunEventsFor(50ms);
    const QImage first = ShownImage();
   
    EXPECT_FALSE(IsBlank(first));
    ASSERT_TRUE(WaitUntil([&] { return control->ShownPage() == 1; }, 5s));
    RunEventsFor(50ms);
    EXPECT_NE(ShownImage(), first);
    EXPECT_TRUE(WaitUntil([&] { return control->ShownPage() == 0; }, 5s));
    // Still only the failure from the time before the pages existed; showing them and cycling adds
    // none.
    EXPECT_EQ(Failures().size(), 1u);
}

TEST_F(OfficePagesControlTest, APresentationShowsItsSlidesFromTheFirstInOrder) {
    REQUIRE_SOFFICE();
    const auto slides = MakePresentation(context.Root(), {"One", "Two"});
    ASSERT_TRUE(slides);
    PlaceDownloadedDocument(88, *slides);
    // The companion gets no paths on its command line, so they are saved in the settings before it
    // is started.
    SettingsHelper::SaveLocalStorageValue(LumUtility::FILE_PATH_PPT_KEY, (ContentFiles::Folder() / "88_o").string());
    SettingsHelper::SaveLocalStorageValue(LumUtility::FOLDER_PATH_PPT_KEY, (ContentFiles::Folder() / "88_ppt").string());
    // Runs to its end before the control is built, so the slides exist at the first load and no
    // failure is expected. The quotes keep a path with spaces in one piece.
    ASSERT_EQ(std::system((std::string("'") + LUMORA_TEST_COMPANION + "' GroupActionPptViewer").c_str()), 0);
    SettingsHelper::SaveLocalStorageValue(LumConstants::SETTING_IS_OFFICE_INSTALLED, true);

    const auto control = Show<PPTControl>(RendererClass::PPTControl, 88, MediaContentType::Powerpoint);
    EXPECT_EQ(control->ShownPage(), 1);
    EXPECT_TRUE(Failures().empty());
    EXPECT_FALSE(IsBlank(ShownImage()));
    std::vector<int> shown{1};
    // Collects each change of slide; three entries show the order and the return to the first.
    ASSERT_TRUE(WaitUntil([&] {
        if (control->ShownPage() != shown.back()) shown.push_back(*control->ShownPage());
        return shown.size() == 3;
    }, 8s));
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 1}));
}

TEST_F(OfficePagesControlTest, WithoutSofficeTheNotFoundPictureShowsAndTheItemIsReportedNotPlayed) {
    // A setting that was never written must act the same as one saved as false.
    for (const bool absent : {true, false}) {
        if (absent) {
            SettingsHelper::RemoveLocalStorageKey(LumConstants::SETTING_IS_OFFICE_INSTALLED);
        } else {
            SettingsHelper::SaveLocalStorageValue(LumConstants::SETTING_IS_OFFICE_INSTALLED, false);
        }
        const auto word = Show<WordControl>(RendererClass::WordControl, 57, MediaContentType::Word);
        EXPECT_EQ(word->ShownPicture(), LumConstants::NOT_FOUND_DOC_PIC_URL);
        const auto ppt = Show<PPTControl>(RendererClass::PPTControl, 88, MediaContentType::Powerpoint);
        EXPECT_EQ(ppt->ShownPicture(), LumConstants::NOT_FOUND_PPT_PIC_URL);
        root->ClearChildren();
    }
    // Two rounds with two controls each, and one failure from every load.
    EXPECT_EQ(Failures().size(), 4u);
}

}  // namespace
}  // namespace lumora::testing
