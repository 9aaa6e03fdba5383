/*
 * Shows one PDF, stored or online, as a column of page pictures that a timer scrolls.
 * LoadPDFContent drives it: it has the bytes rendered on the pool, then calls InitializeList,
 * ShowPages and StartTimer. That order matters, because ShowPages fills the layout InitializeList
 * builds and leaves in pdfScrollPosition_ the offset where the first tick goes. The list, the
 * progress ring and the replacement picture share one grid cell, so whichever is raised last
 * covers the others.
 */
#include "UserControls/PdfControl.h"

#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

#include "UserControls/PdfPages.h"
#include "UserControls/PdfScrollPlan.h"
#include "UserControls/PictureView.h"
#include "UserControls/ProgressRing.h"
#include "download/ContentStream.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExceptions.h"
#include "foundation/LumExtensions.h"
#include "server/OutsideServices.h"

namespace lumora {

namespace {

constexpr int kProgressRingSize = 50;
constexpr const char* kListBackground = "#F0F0F0";

// The stored document's pages, read on the pool: whether its file is missing, and the pages when
// it decrypted.
struct StoredDocument {
    bool missing = true;
    // Empty when the stream brought no bytes; bytes that are no readable PDF make the renderer
    // throw instead.
    std::optional<std::vector<QImage>> pages;
};

}  // namespace

PdfControl::PdfControl()
    : MediaRenderer(new QWidget, {LumConstants::NOT_FOUND_PDF_PIC_URL, LumConstants::NO_PDF_PIC_URL}) {
    Widget()->setObjectName("gridContainer");
    gridLayout_ = new QGridLayout(Widget());
    gridLayout_->setContentsMargins(0, 0, 0, 0);
}

PdfControl::PdfControl(std::string pdfUrl, bool isPdfOnline) : PdfControl() {
    pdfUrl_ = std::move(pdfUrl);
    isPdfOnline_ = isPdfOnline;
}

PdfControl::~PdfControl() { StopTimer(); }

// Without a start time the item counts as started now, so the time spent loading is taken off the
// first scroll period: with a period of 10 s and a load of 3 s, the first scroll comes about 7 s
// after the pages appear.
void PdfControl::ApplyParameters(const RendererParameters& parameters) {
    pdfUrl_ = parameters.Content.ContentText.value_or("");
    isPdfOnline_ = parameters.IsOnline;
    isStretched_ = parameters.Content.IsStretched;
    autoScrollDurationInSeconds_ = parameters.Content.AutoScrollDurationInSeconds;
    tickDateTime_ = parameters.TickDateTime.value_or(LumExtensions::ServerNow());
}

// A missing, zero or negative duration falls back to the default.
int PdfControl::ScrollDuration() const {
    return autoScrollDurationInSeconds_ && *autoScrollDurationInSeconds_ > 0 ? *autoScrollDurationInSeconds_
                                                                             : LumConstants::PDF_SCROLL_DURATION;
}

platform::Task<void> PdfControl::LoadPDFContent() {
    // Keeps the control alive while the coroutine is suspended, even if its other owners let go of
    // it.
    const auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        // A timer left from an earlier load would scroll the list while its pages are being
        // replaced.
        StopTimer();
        if (!co_await CheckDownloadingAsync(failure)) {
            SetProgressRing();
            std::optional<std::vector<QImage>> pages;
            if (isPdfOnline_) {
                pages = co_await OpenOnline();
            } else {
                pages = co_await OpenOffline();
            }
            // The control may have been released during the wait; its widgets must not be touched
            // after that.
            if (IsReleased()) co_return;
            if (!pages) {
                HideProgressBar();
                SetUnavailableImage(false);
                // Built without being thrown, so this case is reported below but not logged by the
                // catch block.
                failure = std::make_exception_ptr(ContentNotPlayedException());
            } else {
                InitializeList();
                ShowPages(*pages);
                ReportOpened();
                if (!pages->empty()) StartTimer();
            }
        }
    } catch (const std::exception& error) {
        LogHelper::ExceptionLogging(error, "PDFControl.LoadPDFContent");
        failure = std::current_exception();
    }
    // Checked again, because the other awaits and the catch block also lead here.
    if (IsReleased()) co_return;
    // Also reached after a successful load, with failure still null.
    ReportFailure(failure);
}

platform::Task<std::optional<std::vector<QImage>>> PdfControl::OpenOffline() {
    const auto self = shared_from_this();
    const std::string fileName = pdfUrl_;
    // The job holds copies of the file name and the render settings, so the pool thread reads no
    // member of the control.
    auto read = [fileName, render = PageRenderer()] {
        const LumUtility::ContentStream stream = LumUtility::GetContentStream(fileName);
        StoredDocument document;
        document.missing = stream.missing;
        if (stream.bytes) document.pages = render(*stream.bytes);
        return document;
    };
    StoredDocument document = co_await platform::RunOnPool(read);
    // Passed on once the job is done; OpenOnline leaves this state untouched.
    SetIsUnavailable(document.missing);
    co_return std::move(document.pages);
}

// Gives a value whenever it returns, so the branch without pages in LoadPDFContent is reached only
// for stored documents.
platform::Task<std::optional<std::vector<QImage>>> PdfControl::OpenOnline() {
    const auto self = shared_from_this();
    auto fetch = [address = pdfUrl_, render = PageRenderer()] { return render(HttpHelper::GetOutsideText(address)); };
    co_return co_await platform::RunOnPool(fetch);
}

// Reads the cell width and the pixel ratio at once and captures them by value: the returned
// function runs on the pool, where widgets must not be used. A later change of the cell's size
// does not affect pages already being rendered.
std::function<std::vector<QImage>(const std::string&)> PdfControl::PageRenderer() const {
    const bool stretched = isStretched_;
    const double cellWidth = Container().Width;
    const double ratio = Widget()->devicePixelRatioF();
    return [stretched, cellWidth, ratio](const std::string& bytes) {
        const auto sizing = [stretched, cellWidth](const std::vector<QSizeF>& sizes, std::size_t page) {
            // The last page decides the width for the whole list, and the other pages are scaled
            // to it in proportion. With a cell 1000 wide and a last page 800 wide, a page of 400
            // by 600 is shown at 800 by 1200. Taking the last entry needs at least one page, which
            // Render has checked by then.
            const double width = PdfScrollPlan::ListWidth(stretched, sizes.back().width(), cellWidth);
            const QSizeF own = sizes[page];
            return QSizeF(width, own.width() > 0 ? width * own.height() / own.width() : own.height());
        };
        return PdfPages::Render(QByteArray::fromStdString(bytes), sizing, ratio);
    };
}

// Can be called repeatedly. The callback holds a bare pointer to the control, so the destructor
// has to come through here as well.
void PdfControl::StopTimer() {
    if (!timer_) return;
    timer_->Stop();
    timer_->Tick = nullptr;
    timer_.reset();
}

// Builds the list on the first call; later calls reuse it and just empty it.
void PdfControl::InitializeList() {
    if (!listView_) {
        listView_ = new QScrollArea(Widget());
        listView_->setObjectName("listView");
        listView_->setFrameShape(QFrame::NoFrame);
        listView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        listView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        listView_->setWidgetResizable(true);
        listView_->setStyleSheet(QString("QScrollArea, QScrollArea > QWidget > QWidget { background: %1; }").arg(kListBackground));
        auto* pages = new QWidget;
        pagesLayout_ = new QVBoxLayout(pages);
        pagesLayout_->setContentsMargins(0, 0, 0, 0);
        pagesLayout_->setSpacing(0);
        pagesLayout_->setAlignment(Qt::AlignCenter);
        listView_->setWidget(pages);
    }
    while (QLayoutItem* item = pagesLayout_->takeAt(0)) {
        // The layout gives up its item but does not own the label, so both have to be deleted.
        delete item->widget();
        delete item;
    }
    if (gridLayout_->indexOf(listView_) < 0) {
        gridLayout_->addWidget(listView_, 0, 0, isStretched_ ? Qt::Alignment() : Qt::AlignHCenter);
    }
    // Zero is a placeholder for an unstretched list: ShowPages sets the real limit from the last
    // page.
    listView_->setMaximumWidth(isStretched_ ? QWIDGETSIZE_MAX : 0);
    listView_->show();
}

// Needs InitializeList to have run, since it appends to the layout without clearing it.
void PdfControl::ShowPages(const std::vector<QImage>& pages) {
    SetProgressRing();
    for (const QImage& page : pages) {
        auto* view = new QLabel;
        view->setAlignment(Qt::AlignCenter);
        view->setPixmap(QPixmap::fromImage(page));
        pagesLayout_->addWidget(view);
    }
    HideProgressBar();
    pdfScrollPosition_ = 0;
    listView_->verticalScrollBar()->setValue(0);
    const int shownHeight = listView_->viewport()->height();
    // The top is on view now, so the first tick goes one visible height down: a viewport of 600
    // gives 600. Before the list has been laid out its height can be 0, and the cell's height
    // stands in.
    pdfScrollPosition_ += shownHeight > 0 ? shownHeight : Container().Height;
    if (pages.empty()) return;
    // The width with the device pixel ratio taken out: 1600 pixels at ratio 2 are 800.
    const double width = pages.back().deviceIndependentSize().width();
    listView_->setMaximumWidth(isStretched_ ? QWIDGETSIZE_MAX
                                            : static_cast<int>(std::lround(std::max(0.0, width))));
    // An aligned grid entry gets no more than its size hint; a minimum equal to the maximum forces
    // the page width.
    if (!isStretched_) listView_->setMinimumWidth(listView_->maximumWidth());
}

// Expects tickDateTime_ to hold the item's start, and moves it to now once the elapsed time is
// taken. Another load without new parameters would therefore count from this moment.
void PdfControl::StartTimer() {
    using std::chrono::milliseconds;
    const milliseconds period = std::chrono::seconds{ScrollDuration()};
    timer_ = std::make_unique<platform::DispatcherTimer>();
    timer_->Tick = [this] { Timer_Tick(); };
    const auto sinceStart = std::chrono::duration_cast<milliseconds>(LumExtensions::ServerNow() - tickDateTime_);
    tickDateTime_ = LumExtensions::ServerNow();
    const auto sinceReset = std::chrono::duration_cast<milliseconds>(LumExtensions::ServerNow() - tickDateTime_);
    timer_->SetInterval(PdfScrollPlan::FirstInterval(sinceStart, sinceReset, period));
    timer_->Start();
}

// The first interval is usually not a full period, so the regular one is set here before the timer
// starts again.
void PdfControl::Timer_Tick() {
    if (!timer_ || !listView_) return;
    timer_->Stop();
    const platform::Duration period = std::chrono::seconds{ScrollDuration()};
    if (timer_->Interval() != period) timer_->SetInterval(period);
    timer_->Start();
    QScrollBar* viewer = listView_->verticalScrollBar();
    // The scroll bar's maximum is the content height less the visible height: 2400 of pages in a
    // viewport of 600 give 1800. Both are read anew on each tick, so a resized cell is taken into
    // account.
    const PdfScrollPlan::Step step =
        PdfScrollPlan::Tick(pdfScrollPosition_, listView_->viewport()->height(), static_cast<double>(viewer->maximum()));
    if (step.scrollTo) viewer->setValue(static_cast<int>(std::lround(*step.scrollTo)));
    pdfScrollPosition_ = step.next;
}

void PdfControl::SetProgressRing() {
    if (!progressRing_) {
        progressRing_ = new ProgressRing(Widget());
        progressRing_->setFixedSize(kProgressRingSize, kProgressRingSize);
    }
    // Taken out first so that the ring does not get a second entry in the grid.
    gridLayout_->removeWidget(progressRing_);
    gridLayout_->addWidget(progressRing_, 0, 0, Qt::AlignCenter);
    progressRing_->show();
    progressRing_->raise();
}

void PdfControl::HideProgressBar() {
    if (progressRing_) progressRing_->hide();
}

// Lays the picture over the list instead of removing the list. After release it does nothing.
void PdfControl::SetUnavailableImage(bool isDownloading) {
    if (IsReleased()) return;
    unavailablePicture_ = new PictureView(Widget());
    unavailablePicture_->SetStretch(PictureView::Stretch::Uniform);
    unavailablePicture_->SetAsset(UnavailablePictureUrl(isDownloading));
    gridLayout_->addWidget(unavailablePicture_, 0, 0);
    unavailablePicture_->show();
    unavailablePicture_->raise();
}

int PdfControl::PageCount() const { return pagesLayout_ != nullptr ? pagesLayout_->count() : 0; }

// A widget counts as visible only when its parents are shown too, so the result is empty while the
// window is hidden.
std::string PdfControl::ShownPicture() const {
    return unavailablePicture_ && unavailablePicture_->isVisible() ? unavailablePicture_->AssetUrl() : std::string{};
}

// Until the first tick this is the aligned first interval, not the regular period.
std::optional<platform::Duration> PdfControl::TimerInterval() const {
    if (!timer_ || !timer_->IsEnabled()) return std::nullopt;
    return timer_->Interval();
}

void PdfControl::Unloaded() {
    MediaRenderer::Unloaded();
    StopTimer();
}

}  // namespace lumora
