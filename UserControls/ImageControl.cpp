/*
 * Shows a stored picture: the file is read and decoded on the pool, and the control then displays
 * the image or, failing that, an asset for the unavailable picture. SetImageAsync runs the whole
 * path and collects a failure on the way, which it reports at its end unless the control has been
 * released.
 */
#include "UserControls/ImageControl.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <stdexcept>

#include "UserControls/PictureView.h"
#include "download/ContentStream.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExceptions.h"

namespace lumora {

namespace {

// A stored picture as read on the pool: whether its file is missing, and the picture when it
// decrypted and decoded.
struct StoredPicture {
    bool missing = true;
    // Null until the decoder has succeeded; SetImageAsync tests for that.
    QImage image;
    // The decoder's message when the plain bytes are no picture.
    std::string decodeError;
};

// Without plain bytes the image stays null and the error empty; with bytes that are no picture the
// error is filled. The caller treats the two differently.
StoredPicture ReadStoredPicture(const std::string& fileName) {
    const LumUtility::ContentStream stream = LumUtility::GetContentStream(fileName);
    StoredPicture picture;
    picture.missing = stream.missing;
    if (!stream.bytes) return picture;
    // Wraps the stream's bytes without copying them, so the stream has to outlive the buffer and
    // the reader.
    QByteArray bytes = QByteArray::fromRawData(stream.bytes->data(), static_cast<qsizetype>(stream.bytes->size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the picture's metadata, so that a rotated photo appears
    // upright.
    reader.setAutoTransform(true);
    if (!reader.read(&picture.image)) picture.decodeError = reader.errorString().toStdString();
    return picture;
}

}  // namespace

ImageControl::ImageControl()
    : MediaRenderer(new PictureView, {LumConstants::NOT_FOUND_IMAGE_PIC_URL, LumConstants::NO_IMAGE_PIC_URL}) {
    ImageView()->setObjectName("myImage");
}

// The cast holds because the constructor passes a PictureView as the widget. The result can be
// null, which ShownAsset and SetUnavailableImage test for.
PictureView* ImageControl::ImageView() const { return static_cast<PictureView*>(Widget()); }

const std::string& ImageControl::ShownAsset() const {
    // The function returns a reference, so the empty text must outlive the call.
    static const std::string none;
    return ImageView() != nullptr ? ImageView()->AssetUrl() : none;
}

void ImageControl::ApplyParameters(const RendererParameters& parameters) {
    imageUrl_ = parameters.Content.ContentText.value_or("");
    // True selects the stored file; false means an online picture, which SetImageAsync does not
    // show.
    isImageOffline_ = !parameters.IsOnline;
    isStretched_ = parameters.Content.IsStretched;
}

platform::Task<void> ImageControl::LoadAsync() { return SetImageAsync(); }

platform::Task<void> ImageControl::SetImageAsync() {
    const auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        if (!isImageOffline_) {
            LogHelper::LogMessage("ImageControl.SetImageAsync: the picture " + imageUrl_ +
                                  " is not stored; pictures at web addresses are not shown");
            SetUnavailableImage(false);
            failure = std::make_exception_ptr(ContentNotPlayedException());
        } else if (!co_await CheckDownloadingAsync(failure)) {
            // The pool reads its own copy of the name, as ApplyParameters can change the member
            // meanwhile.
            const std::string fileName = imageUrl_;
            auto read = [fileName] { return ReadStoredPicture(fileName); };
            const StoredPicture picture = co_await platform::RunOnPool(read);
            if (IsReleased()) co_return;
            SetIsUnavailable(picture.missing);
            // Thrown into the handler below, so a decoding error is logged and reported like a
            // failed read.
            if (!picture.decodeError.empty()) throw std::runtime_error(picture.decodeError);
            if (!picture.image.isNull()) {
                ImageView()->SetStretch(isStretched_ ? PictureView::Stretch::Fill : PictureView::Stretch::Uniform);
                ImageView()->SetImage(picture.image);
                ReportOpened();
            } else if (!IsDownloading()) {
                SetUnavailableImage(false);
                failure = std::make_exception_ptr(ContentNotPlayedException());
            }
        }
    } catch (const std::exception& error) {
        SetUnavailableImage(false);
        LogHelper::ExceptionLogging(error, "ImageControl.SetImageAsync");
        failure = std::current_exception();
    }
    // Also covers a release during the waits above that ended in an exception or in the download
    // branch.
    if (IsReleased()) co_return;
    ReportFailure(failure);
}

void ImageControl::SetUnavailableImage(bool isDownloading) {
    if (ImageView() == nullptr) return;
    // The replacement is shown uniform even when the item asks for stretching.
    ImageView()->SetStretch(PictureView::Stretch::Uniform);
    ImageView()->SetAsset(UnavailablePictureUrl(isDownloading));
}

}  // namespace lumora
