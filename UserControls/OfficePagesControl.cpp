/*
 * Shows a converted document as a series of page images that a timer turns over in a loop.
 * LoadContent checks for soffice and for a running download, then ProcessContent has the page
 * folder read on the pool and either shows the first page or queues a conversion. Timer_Tick then
 * advances the page, or repeats the read while there are no pages. The page view and the
 * unavailable picture share one grid cell, and whether the picture is in the layout tells whether
 * it is shown.
 */
#include "UserControls/OfficePagesControl.h"

#include <QFile>
#include <QGridLayout>
#include <stdexcept>

#include "UserControls/PdfPages.h"
#include "UserControls/PictureView.h"
#include "download/ContentFiles.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExceptions.h"
#include "foundation/LumUtilityDocuments.h"
#include "foundation/SettingsHelper.h"

namespace lumora {

namespace fs = std::filesystem;

namespace {

// The pages of a page folder as read on the pool: none when the folder is missing.
struct FolderPages {
    // Tells a missing folder, which SetImageCount logs, from a folder that has no pages in it yet.
    bool folderFound = false;
    std::vector<QImage> pages;
};

// Runs on a pool thread, so it gets plain values and touches no widget.
FolderPages ReadPages(const fs::path& folder, QSizeF cell, bool stretched, double ratio) {
    FolderPages result;
    if (!fs::is_directory(folder)) return result;
    result.folderFound = true;
    QFile file(QString::fromStdString((folder / LumUtility::DOCUMENT_PAGES_FILE).string()));
    if (!file.exists()) return result;
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("the pages of " + folder.string() + " cannot be read");
    // Chooses the size of each rendered page. Stretched pages take the cell's size; others keep
    // their proportions, so a 400 by 800 page in an 800 by 400 cell becomes 200 by 400. With an
    // empty cell the page keeps its own size.
    const auto sizing = [cell, stretched](const std::vector<QSizeF>& sizes, std::size_t page) {
        if (stretched || cell.isEmpty()) return cell.isEmpty() ? sizes[page] : cell;
        return sizes[page].scaled(cell, Qt::KeepAspectRatio);
    };
    result.pages = PdfPages::Render(file.readAll(), sizing, ratio);
    return result;
}

}  // namespace

OfficePagesControl::OfficePagesControl(const OfficeKind& kind, std::string contentId)
    : MediaRenderer(new QWidget, kind.pictures), kind_(kind), contentId_(std::move(contentId)), imgIndex_(kind.firstPage) {
    Widget()->setObjectName("gridContainer");
    gridLayout_ = new QGridLayout(Widget());
    gridLayout_->setContentsMargins(0, 0, 0, 0);
    imageView_ = new PictureView(Widget());
    imageView_->setObjectName("myImage");
    // Hidden and outside the layout until InitializeImageView knows the container's size.
    imageView_->hide();
}

// The tick handler holds a plain this, so the timer must not outlast the object.
OfficePagesControl::~OfficePagesControl() { StopTimer(); }

void OfficePagesControl::ApplyParameters(const RendererParameters& parameters) {
    contentId_ = parameters.ContentIdText;
    isStretched_ = parameters.Content.IsStretched;
}

fs::path OfficePagesControl::PageFolder() const {
    const auto handOver = LumUtility::PlanDocumentHandOver(contentId_, kind_.conversionKind, ContentFiles::Folder());
    // Thrown inside SetImageCount's try block, which logs it and leaves the pages as they were.
    if (!handOver) throw std::invalid_argument("the content id \"" + contentId_ + "\" is not a plain file name");
    return handOver->FolderPath;
}

platform::Task<void> OfficePagesControl::LoadContent() {
    const auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        const bool officeInstalled =
            platform::ToBoolean(SettingsHelper::GetLocalStorageValue(LumConstants::SETTING_IS_OFFICE_INSTALLED));
        if (!officeInstalled) {
            LogHelper::LogMessage(std::string(kind_.className) + "." + kind_.loadDetail +
                                  ": soffice is not installed, so the document " + contentId_ + " cannot be shown");
            // Set before the picture is chosen: SetUnavailableImage then keeps the flag and takes
            // the kind's not-found picture.
            SetIsUnavailable(true);
            SetUnavailableImage(false);
            failure = std::make_exception_ptr(ContentNotPlayedException());
        } else if (!co_await CheckDownloadingAsync(failure)) {
            InitializeImageView();
            co_await ProcessContent();
            if (IsReleased()) co_return;
            // ProcessContent logs its errors instead of passing them on, so the page shown is what
            // tells success from failure.
            if (!shownPage_) {
                SetUnavailableImage(false);
                failure = std::make_exception_ptr(ContentNotPlayedException());
            } else {
                ReportOpened();
            }
            // The timer starts even when no page could be shown, because its ticks are what finds
            // the pages once a conversion has finished. A later pass keeps the running timer.
            if (!timer_) {
                timer_ = std::make_unique<platform::DispatcherTimer>();
                timer_->SetInterval(kPageInterval);
                timer_->Tick = [this] { [[maybe_unused]] auto tick = Timer_Tick(); };
                timer_->Start();
            }
        }
    } catch (const std::exception& error) {
        LogHelper::ExceptionLogging(error, kind_.loadDetail);
        failure = std::current_exception();
    }
    // A renderer that left its region during the pass reports nothing.
    if (IsReleased()) co_return;
    ReportFailure(failure);
}

platform::Task<void> OfficePagesControl::ProcessContent() {
    const auto self = shared_from_this();
    try {
        co_await SetImageCount();
        if (IsReleased()) co_return;
        if (imgCount_ > 0) {
            imgIndex_ = kind_.firstPage;
            LoadFile(imgIndex_);
        } else {
            // The conversion is posted with copies of its arguments and no pointer to the
            // renderer, so it does not depend on the renderer's life. Its result is not awaited; a
            // later read of the folder picks up the pages.
            platform::Dispatcher::Current().Post([contentId = contentId_, kind = std::string(kind_.conversionKind)] {
                [[maybe_unused]] auto conversion =
                    LumUtility::CreateImageFromWordPpt(contentId, kind, ContentFiles::Folder());
            });
        }
    } catch (const std::exception& error) {
        LogHelper::ExceptionLogging(error, kind_.processDetail);
    }
}

platform::Task<void> OfficePagesControl::SetImageCount() {
    const auto self = shared_from_this();
    const std::string detail = std::string(kind_.className) + ".SetImageCount";
    try {
        // Folder, cell, stretch and pixel ratio are gathered on the UI thread before the read
        // moves to the pool.
        const fs::path folder = PageFolder();
        const QSizeF cell(Container().Width, Container().Height);
        const bool stretched = isStretched_;
        const double ratio = Widget()->devicePixelRatioF();
        auto read = [folder, cell, stretched, ratio] { return ReadPages(folder, cell, stretched, ratio); };
        FolderPages found = co_await platform::RunOnPool(read);
        if (IsReleased()) co_return;
        if (!found.folderFound) {
            LogHelper::LogMessage(kind_.folderMissingText);
            co_return;
        }
        // The pages and their count change together after the wait, so a tick never sees a count
        // that belongs to other pages.
        pages_ = std::move(found.pages);
        imgCount_ = static_cast<int>(pages_.size());
    } catch (const std::exception& error) {
        LogHelper::ExceptionLogging(error, detail);
    }
}

// Page numbers begin at the kind's firstPage, while the vector begins at 0. With firstPage 1 and
// three pages, page 3 is index 2; imgIndex_ then becomes 4, and since 4 - 1 reaches the count of 3
// it returns to 1. A page outside the range shows nothing new and sends the loop back to the first
// page.
void OfficePagesControl::LoadFile(int page) {
    const int index = page - kind_.firstPage;
    if (index < 0 || index >= static_cast<int>(pages_.size()) || !imageView_) {
        imgIndex_ = kind_.firstPage;
        isSuccess_ = false;
        return;
    }
    imageView_->SetImage(pages_[static_cast<std::size_t>(index)]);
    shownPage_ = page;
    RemoveUnavailableImage();
    isSuccess_ = true;
    ++imgIndex_;
    if (imgIndex_ - kind_.firstPage >= imgCount_) imgIndex_ = kind_.firstPage;
}

platform::Task<void> OfficePagesControl::Timer_Tick() {
    const auto self = shared_from_this();
    try {
        if (imgCount_ <= 0) {
            // No pages yet: the folder is read again, and the first page is shown as soon as there
            // is one.
            co_await ProcessContent();
        } else if (!(isSuccess_ && imgCount_ == 1)) {
            // Skipped for a single page that is already shown, as there is nothing to turn to.
            LoadFile(imgIndex_);
        }
    } catch (...) {
        // A tick that fails shows what it showed; the next one tries again.
    }
}

void OfficePagesControl::InitializeImageView() {
    // A view already in the layout has been set up, so repeated load passes do not add it twice.
    if (!imageView_ || gridLayout_->indexOf(imageView_) >= 0) return;
    imageView_->setFixedSize(static_cast<int>(Container().Width), static_cast<int>(Container().Height));
    imageView_->SetStretch(isStretched_ ? PictureView::Stretch::Fill : PictureView::Stretch::Uniform);
    gridLayout_->addWidget(imageView_, 0, 0, Qt::AlignCenter);
    imageView_->show();
}

void OfficePagesControl::SetUnavailableImage(bool isDownloading) {
    if (IsReleased()) return;
    if (!imgUavailable_) {
        imgUavailable_ = new PictureView(Widget());
        imgUavailable_->SetStretch(PictureView::Stretch::Uniform);
    }
    if (!isDownloading && !IsUnavailable()) {
        std::error_code error;
        SetIsUnavailable(fs::exists(ContentFiles::Folder() / contentId_, error));
    }
    imgUavailable_->SetAsset(UnavailablePictureUrl(isDownloading));
    // Taken out first, so that the picture is not added to the grid a second time when it is
    // already shown.
    RemoveUnavailableImage();
    gridLayout_->addWidget(imgUavailable_, 0, 0);
    imgUavailable_->show();
    // The page view may lie in the same cell, so the picture is brought to the front.
    imgUavailable_->raise();
}

void OfficePagesControl::RemoveUnavailableImage() {
    if (!imgUavailable_ || gridLayout_->indexOf(imgUavailable_) < 0) return;
    gridLayout_->removeWidget(imgUavailable_);
    // Leaving the layout does not hide a widget; it would stay visible as a child of the
    // container.
    imgUavailable_->hide();
}

std::string OfficePagesControl::ShownPicture() const {
    return imgUavailable_ && gridLayout_->indexOf(imgUavailable_) >= 0 ? imgUavailable_->AssetUrl() : std::string{};
}

void OfficePagesControl::StopTimer() {
    if (!timer_) return;
    timer_->Stop();
    // May be called repeatedly, from Unloaded and again from the destructor; the second call finds
    // no timer.
    timer_->Tick = nullptr;
    timer_.reset();
}

void OfficePagesControl::Unloaded() {
    // Ends the download subscriptions first, then the page turning.
    MediaRenderer::Unloaded();
    StopTimer();
}

}  // namespace lumora
