/*
 * Checks how a PDF item is turned into a scrolling list of page pictures. PdfScrollPlan's
 * arithmetic is tested alone with plain numbers; the control is then loaded into a real window,
 * where pixels, timer interval, page count and recorded failures are compared. Documents are
 * generated as solid-coloured pages, so one pixel tells which page is in view. They reach the
 * control either through the content folder under the item's id or over HTTP from a fake server.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

#include <QScrollBar>
#include <fstream>

#include "UserControls/PdfControl.h"
#include "fakecms/FakeCmsServer.h"
#include "server/TransportLimits.h"
#include "download/ContentFiles.h"
#include "download/DownloadingHelper.h"
#include "UserControls/PdfScrollPlan.h"
#include "foundation/LumConstants.h"
#include "qt/QtViewFixture.h"

namespace lumora::testing {
namespace {

using namespace std::chrono_literals;

// Serves both as the item's id and, as text, as the name of its stored file.
constexpr std::int32_t kContentId = 401;

// A PDF of one page per colour, each of the size in points, filled with its colour.
std::string PdfOf(const std::vector<QColor>& pages, QSizeF points) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the painter first and the writer after it, so the document is
        // complete in the buffer before the bytes are returned.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(points, QPageSize::Point));
        // Without margins the writer's width and height span the whole page, so the fill leaves no
        // white border.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        for (std::size_t page = 0; page < pages.size(); ++page) {
            // The writer starts with its first page open; a new page before the first colour would
            // put a blank one in front.
            if (page > 0) writer.newPage();
            painter.fillRect(QRect(QPoint(0, 0), QSize(writer.width(), writer.height())), pages[page]);
        }
    }
    return bytes.toStdString();
}

// With steps of 400 over 1000 the stops are 400 and 800, then the end at 1000 instead of 1200,
// then the top again. With steps of 470 the second stop would be 940, but the list goes on to 1000
// at once. With nothing to scroll it stays at 0.
TEST(PdfScrollPlanTest, TheListMovesOneVisibleHeightAndLandsOnTheEndOnceBeforeTheTop) {
    struct Case {
        double step;
        double scrollable;
        std::vector<double> stops;
    };
    const Case cases[] = {
        {400, 1000, {400, 800, 1000, 0, 400, 800}},
        {470, 1000, {470, 1000, 0, 470}},
        {180, 0, {0, 0, 0}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.step);
        // The first tick already aims one step down, because the list shows its top until then.
        double position = test.step;
        std::vector<double> stops;
        for (std::size_t tick = 0; tick < test.stops.size(); ++tick) {
            const PdfScrollPlan::Step step = PdfScrollPlan::Tick(position, test.step, test.scrollable);
            ASSERT_TRUE(step.scrollTo.has_value());
            stops.push_back(*step.scrollTo);
            // The plan keeps no state of its own: the position for the next tick is handed back to
            // the caller, who must pass it in again.
            position = step.next;
        }
        EXPECT_EQ(stops, test.stops);
    }
    // Without a known scrollable height there is no target, which differs from the target 0 of a
    // list that fits.
    EXPECT_EQ(PdfScrollPlan::Tick(400, 400, std::nullopt).scrollTo, std::nullopt);
}

// At 23.5 s into an item with a 10 s interval the next multiple is 30 s, so 6.5 s remain. At 8.5 s
// just 1.5 s would remain, under the two-second minimum, so a whole interval is added and 11.5 s
// result. The second argument shortens the wait: 7000 ms less 5 ms.
TEST(PdfScrollPlanTest, TheFirstScrollIsAlignedToTheItemsStartAndNeverComesWithinTwoSeconds) {
    EXPECT_EQ(PdfScrollPlan::FirstInterval(23500ms, 0ms, 10s), 6500ms);
    EXPECT_EQ(PdfScrollPlan::FirstInterval(8500ms, 0ms, 10s), 11500ms);
    EXPECT_EQ(PdfScrollPlan::FirstInterval(0ms, 0ms, 10s), 10000ms);
    EXPECT_EQ(PdfScrollPlan::FirstInterval(3000ms, 5ms, 10s), 6995ms);
}

// A page of 160 fits a cell of 320 and keeps its width, one of 400 is cut to 320 - 80 = 240, and
// stretching takes all 320.
TEST(PdfScrollPlanTest, ANarrowPageKeepsItsWidthAndAWideOneIsLimitedToTheCellLess80) {
    EXPECT_EQ(PdfScrollPlan::ListWidth(false, 160, 320), 160);
    EXPECT_EQ(PdfScrollPlan::ListWidth(false, 400, 320), 240);
    EXPECT_EQ(PdfScrollPlan::ListWidth(true, 400, 320), 320);
}

class PdfControlTest : public QtViewFixture {
protected:
    // A black ground makes the parts of the cell that the list leaves free distinguishable from
    // the coloured pages.
    PdfControlTest() { root->SetBackgroundColor(ArgbColor{255, 0, 0, 0}); }

    static MediaContent PdfItem() {
        MediaContent content;
        content.ContentId = kContentId;
        content.ContentType = MediaContentType::PDF;
        content.ContentText = std::to_string(kContentId);
        return content;
    }

    // Creates the control inside the root, gives it its parameters before loading, and runs events
    // until the load has ended. A load that takes over 10 s is recorded as a failure, but the
    // control is still returned, since a fatal assertion needs a function without a return value.
    std::shared_ptr<PdfControl> ShowPdf(const RendererParameters& parameters) {
        auto pdf = std::dynamic_pointer_cast<PdfControl>(factory.Create(RendererClass::PdfControl, *root));
        pdf->SetParameters(parameters);
        auto load = pdf->LoadAsync();
        EXPECT_TRUE(WaitUntil([&] { return load.IsCompleted(); }, 10s));
        return pdf;
    }

    QColor HostPixel(int x, int y) { return PixelOf(&host, {x, y}); }
};

TEST_F(PdfControlTest, PagesAreRenderedAtTheirShownWidthAndTheListStepsToTheNextPage) {
    // 300 by 200 points are 400 by 266.7 pixels: wider than the 320-pixel cell, so shown 240 wide.
    StoreContent(std::to_string(kContentId), PdfOf({Qt::red, Qt::blue}, QSizeF(300, 200)));
    MediaContent item = PdfItem();
    item.AutoScrollDurationInSeconds = 1;
    const auto pdf = ShowPdf(ParametersFor(item));
    ASSERT_EQ(pdf->PageCount(), 2);
    EXPECT_EQ(pdf->ListView()->maximumWidth(), 240);
    EXPECT_EQ(pdf->ShownPicture(), "");
    ASSERT_TRUE(WaitUntil([&] { return HostPixel(160, 90) == QColor(Qt::red); }));
    // A list of 240 in a cell of 320 leaves 80 pixels free, and x = 20 lies among them.
    EXPECT_EQ(HostPixel(20, 90), QColor(Qt::black));
    // Aligned to the item's start, a second ago at most: the first tick is due within 1 to 2 s.
    ASSERT_TRUE(pdf->TimerInterval().has_value());
    EXPECT_GT(*pdf->TimerInterval(), platform::Duration(1s));
    EXPECT_LE(*pdf->TimerInterval(), platform::Duration(2s));
    EXPECT_TRUE(WaitUntil([&] { return HostPixel(160, 90) == QColor(Qt::blue); }, 6s));
    // The aligned first interval holds for one tick; from then on the timer runs at the item's own
    // second.
    EXPECT_EQ(pdf->TimerInterval(), platform::Duration(1s));
    EXPECT_TRUE(Failures().empty());
}

TEST_F(PdfControlTest, PointsBecomePixelsAtNinetySixToSeventyTwoAndStretchingFillsTheCell) {
    // 120 by 90 points are 160 by 120 pixels.
    StoreContent(std::to_string(kContentId), PdfOf({Qt::green}, QSizeF(120, 90)));
    const auto narrow = ShowPdf(ParametersFor(PdfItem()));
    EXPECT_EQ(narrow->ListView()->maximumWidth(), 160);
    ASSERT_TRUE(WaitUntil([&] { return HostPixel(160, 90) == QColor(Qt::green); }));
    // A list of 160 in the middle of the cell spans x = 80 to 240, so 60 is outside it.
    EXPECT_NE(HostPixel(60, 90), QColor(Qt::green));
    // A single page that fits never starts moving: the timer runs but the list stays at the top.
    EXPECT_EQ(narrow->ListView()->verticalScrollBar()->maximum(), 0);
    // Takes the first control off the screen, so the pixel checked below can come from the
    // stretched one alone.
    root->ClearChildren();

    MediaContent stretched = PdfItem();
    stretched.IsStretched = true;
    ShowPdf(ParametersFor(stretched));
    // Stretched to 320 wide the page reaches x = 10, which the narrow list left free.
    EXPECT_TRUE(WaitUntil([&] { return HostPixel(10, 60) == QColor(Qt::green); }));
}

// Three stages of failure, with the list of failures growing by one each time: no file, a file
// that cannot be decrypted, and a file that decrypts but holds no readable document. The first two
// differ in the picture shown, the third in its message.
TEST_F(PdfControlTest, AMissingFileAndAnUnreadableOneShowTheirPicturesAndABrokenDocumentIsReported) {
    const auto missing = ShowPdf(ParametersFor(PdfItem()));
    EXPECT_EQ(missing->ShownPicture(), LumConstants::NOT_FOUND_PDF_PIC_URL);
    EXPECT_EQ(Failures(), std::vector<std::string>{LumConstants::CONTENT_NOT_AVAILABLE});
    root->ClearChildren();

    // Written straight into the folder instead of through StoreContent, so the control finds plain
    // text where it expects encrypted content.
    std::ofstream(ContentFiles::Folder() / std::to_string(kContentId), std::ios::binary) << "not encrypted at all";
    const auto undecryptable = ShowPdf(ParametersFor(PdfItem()));
    EXPECT_EQ(undecryptable->ShownPicture(), LumConstants::NO_PDF_PIC_URL);
    EXPECT_EQ(Failures().size(), 2u);
    root->ClearChildren();

    StoreContent(std::to_string(kContentId), "%PDF-1.4 this is no document");
    const auto broken = ShowPdf(ParametersFor(PdfItem()));
    ASSERT_EQ(Failures().size(), 3u);
    EXPECT_NE(Failures().back(), LumConstants::CONTENT_NOT_AVAILABLE);
    EXPECT_EQ(broken->PageCount(), 0);
}

// While a download batch runs a load pass first asks whether the item is still coming; a document
// that leaves its region meanwhile touches none of its views when the answer is in.
TEST_F(PdfControlTest, ADocumentThatLeavesItsRegionDuringTheDownloadCheckShowsAndReportsNothing) {
    StoreContent(std::to_string(kContentId), PdfOf({Qt::red}, QSizeF(120, 90)));
    auto batchWithoutList = DownloadingHelper::ProcessDownloads();
    ASSERT_TRUE(WaitUntil([&] { return batchWithoutList.IsCompleted(); }));
    // Set by hand after the batch has ended, so the load pass takes a download to be running and
    // asks about its item first.
    DownloadingHelper::IsDownloadingInProgress = true;
    auto pdf = std::dynamic_pointer_cast<PdfControl>(factory.Create(RendererClass::PdfControl, *root));
    pdf->SetParameters(ParametersFor(PdfItem()));
    auto load = pdf->LoadAsync();
    // No events run between the start of the load and this removal, so the answer to the check
    // finds the control already gone from its region.
    root->ClearChildren();

    // Not a fatal assertion: the flag below must be reset even when the wait fails, as it outlives
    // this test and would change the loads of later ones.
    EXPECT_TRUE(WaitUntil([&] { return load.IsCompleted(); }));
    DownloadingHelper::IsDownloadingInProgress = false;
    EXPECT_EQ(pdf->PageCount(), 0);
    EXPECT_TRUE(Failures().empty());
}

TEST_F(PdfControlTest, AnOnlineDocumentIsFetchedFromItsAddressAndAFailedFetchIsReported) {
    fakecms::FakeCmsServer server;
    server.ServeFile("/docs/menu.pdf", PdfOf({Qt::red, Qt::blue}, QSizeF(120, 90)));
    // Paths get the server's base address in front; anything else, such as the file address below,
    // goes to the control unchanged.
    const auto online = [&server](const std::string& address) {
        MediaContent item = PdfItem();
        item.ContentText = address.starts_with("/") ? server.BaseUrl() + address : address;
        return item;
    };
    RendererParameters parameters = ParametersFor(online("/docs/menu.pdf"));
    // Makes the control treat the content text as an address to fetch rather than the name of a
    // stored file.
    parameters.IsOnline = true;
    const auto pdf = ShowPdf(parameters);
    EXPECT_EQ(pdf->PageCount(), 2);
    EXPECT_TRUE(WaitUntil([&] { return HostPixel(160, 90) == QColor(Qt::red); }));
    EXPECT_EQ(server.RequestsTo("/docs/menu.pdf").size(), 1u);
    EXPECT_TRUE(Failures().empty());
    root->ClearChildren();

    HttpHelper::TransportLimits small;
    // The document that has just loaded must now fail, as it is longer than 512 bytes.
    small.answerLimit = 512;
    struct Case {
        const char* name;
        std::string address;
        std::optional<HttpHelper::TransportLimits> limits;
    };
    const Case cases[] = {
        {"missing", "/docs/gone.pdf", std::nullopt},
        {"larger than an answer may be", "/docs/menu.pdf", small},
        {"no web address", "file:///etc/hostname", std::nullopt},
        {"not a document", "/api-version", std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::size_t failuresBefore = Failures().size();
        // Lives for one pass of the loop, so the small limit is gone before the next case is
        // fetched.
        std::optional<HttpHelper::ScopedTransportLimits> limits;
        if (test.limits) limits.emplace(*test.limits);
        RendererParameters failing = ParametersFor(online(test.address));
        failing.IsOnline = true;
        const auto broken = ShowPdf(failing);
        EXPECT_EQ(broken->PageCount(), 0);
        // Failures add up over the cases, hence the comparison with the count before: each bad
        // fetch must be reported exactly once.
        EXPECT_EQ(Failures().size(), failuresBefore + 1);
        root->ClearChildren();
    }
}

// A missing, zero or negative duration gives 10 seconds, a positive one such as 4 is kept. The
// control needs neither a container nor a load for this, just its parameters.
TEST_F(PdfControlTest, TheScrollIntervalIsTheItemsOrTenSeconds) {
    for (const std::optional<std::int32_t> seconds : {std::optional<std::int32_t>{}, std::optional<std::int32_t>{0},
                                                      std::optional<std::int32_t>{-3}, std::optional<std::int32_t>{4}}) {
        MediaContent item = PdfItem();
        item.AutoScrollDurationInSeconds = seconds;
        PdfControl pdf;
        pdf.SetParameters(ParametersFor(item));
        EXPECT_EQ(pdf.ScrollDuration(), seconds.value_or(0) > 0 ? *seconds : 10);
    }
}

}  // namespace
}  // namespace lumora::testing
