/*
 * Paints a still image or an animated GIF into its widget. The setters replace the source and
 * request a repaint; paintEvent prefers the movie over the still image, and draws the still from a
 * copy scaled to the painted size.
 */
#include "UserControls/PictureView.h"

#include <QMovie>
#include <QPainter>
#include <QString>
#include <exception>

#include "foundation/LogHelper.h"
#include "foundation/LumUtilityFiles.h"

namespace lumora {

PictureView::PictureView(QWidget* parent) : QWidget(parent) {}

PictureView::~PictureView() = default;

void PictureView::SetStretch(Stretch stretch) {
    stretch_ = stretch;
    scaled_ = QPixmap();
    update();
}

void PictureView::SetBackground(std::optional<QColor> color) {
    background_ = color;
    update();
}

void PictureView::SetImage(QImage image) {
    // A movie left in place would be painted instead of the new image.
    movie_.reset();
    assetUrl_.clear();
    image_ = std::move(image);
    // paintEvent compares sizes alone, so without this a new image painted at the same size would
    // show the old one.
    scaled_ = QPixmap();
    update();
}

void PictureView::SetAsset(const std::string& assetUrl) {
    // Clears the previous picture first, so a failed load leaves nothing of it. The address is
    // stored afterwards because SetImage empties it, and it stays set even when loading fails.
    SetImage({});
    assetUrl_ = assetUrl;
    try {
        const QString path = QString::fromStdString(LumUtility::PackageFilePath(assetUrl).string());
        if (path.endsWith(".gif", Qt::CaseInsensitive)) {
            movie_ = std::make_unique<QMovie>(path);
            // A new frame just requests a repaint; paintEvent fetches the movie's current image.
            connect(movie_.get(), &QMovie::frameChanged, this, [this] { update(); });
            movie_->start();
            if (!movie_->isValid()) LogHelper::LogMessage("The packaged picture " + assetUrl + " could not be read");
        } else if (!image_.load(path)) {
            LogHelper::LogMessage("The packaged picture " + assetUrl + " could not be read");
        }
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "PictureView.SetAsset => " + assetUrl);
    }
}

QRect PictureView::TargetRect(const QSize& imageSize) const {
    if (stretch_ == Stretch::Fill || imageSize.isEmpty()) return rect();
    // An image of 400 by 200 in a widget of 300 by 300 becomes 300 by 150, placed 75 from the top.
    const QSize fitted = imageSize.scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void PictureView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (background_) painter.fillRect(rect(), *background_);
    if (movie_) {
        const QImage frame = movie_->currentImage();
        if (!frame.isNull()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(TargetRect(frame.size()), frame);
        }
        return;
    }
    if (image_.isNull()) return;
    const QRect target = TargetRect(image_.size());
    if (scaled_.size() != target.size()) {
        // The target already has the right proportions, or is meant to distort.
        scaled_ = QPixmap::fromImage(image_.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    painter.drawPixmap(target.topLeft(), scaled_);
}

}  // namespace lumora
