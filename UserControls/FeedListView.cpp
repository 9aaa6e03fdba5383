/*
 * Builds one widget per row, stacks them in a content widget and scrolls by moving that widget to
 * a negative y inside a clipping parent. SetRows and each resize lead to PlaceChildren, which sets
 * all geometry from the row heights. The offset takes its target value at once while the animation
 * catches up, so Offset and VisibleRows answer for the end of a glide.
 */
#include "UserControls/FeedListView.h"

#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "UserControls/RemotePicture.h"
#include "foundation/LumConstants.h"

namespace lumora {

namespace {

constexpr int kProgressRingSize = 50;
constexpr int kPictureSize = 96;
constexpr int kRowSpacing = 8;
constexpr int kScrollMs = 400;

QLabel* TextLabel(const std::string& text, int pointSize, bool bold, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet("color: #1d3557;");
    return label;
}

QWidget* MakeRow(const FeedRowData& row, QWidget* parent) {
    auto* widget = new QWidget(parent);
    widget->setObjectName("feedRow");
    widget->setAttribute(Qt::WA_StyledBackground);
    widget->setStyleSheet("#feedRow { background: white; border-bottom: 1px solid #a8dadc; }");
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(kRowSpacing, kRowSpacing, kRowSpacing, kRowSpacing);
    // Without a web address no picture widget is made, and the texts take the full width.
    if (RemotePicture::IsWebAddress(row.PictureUrl)) {
        auto* picture = new PictureView(widget);
        picture->setFixedSize(kPictureSize, kPictureSize);
        layout->addWidget(picture, 0, Qt::AlignTop);
        RemotePicture::ShowIn(picture, row.PictureUrl);
    }
    auto* texts = new QVBoxLayout;
    for (const auto& [text, size, bold] : {std::tuple{row.Heading, 13, true}, std::tuple{row.Subheading, 10, false},
                                           std::tuple{row.Body, 11, false}, std::tuple{row.Time, 9, false}}) {
        // Empty parts get no label, so they leave no gap between the others.
        if (!text.empty()) texts->addWidget(TextLabel(text, size, bold, widget));
    }
    // Takes up the spare height, so that the texts stay at the top beside a taller picture.
    texts->addStretch();
    layout->addLayout(texts, 1);
    return widget;
}

}  // namespace

FeedListView::FeedListView(const QString& scrollName, QWidget* parent) : QWidget(parent) {
    setObjectName("feedList");
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("#feedList { background: #f1faee; }");
    scroll_ = new QWidget(this);
    scroll_->setObjectName(scrollName);
    // As a child of the scroll area, the content is clipped to it; moving its "pos" is the whole
    // of the scrolling.
    content_ = new QWidget(scroll_);
    scrolling_ = new QPropertyAnimation(content_, "pos", this);
    scrolling_->setDuration(kScrollMs);
    scrolling_->setEasingCurve(QEasingCurve::OutCubic);

    // Siblings created later lie above earlier ones, so the overlays cover the list.
    network_ = new PictureView(this);
    network_->setObjectName("imgNetwork");
    network_->SetBackground(QColor(Qt::white));
    network_->SetAsset(LumConstants::OFFLINE_NETWORK_IMAGE_URL);
    network_->hide();

    message_ = new QLabel(this);
    message_->setObjectName("txtErrorMsg");
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->setTextFormat(Qt::PlainText);
    message_->setStyleSheet("color: #e63946; font-size: 16pt; background: transparent;");
    message_->hide();

    ring_ = new ProgressRing(this);
    ring_->setFixedSize(kProgressRingSize, kProgressRingSize);
    ring_->hide();
}

void FeedListView::SetRows(const std::vector<FeedRowData>& rows) {
    // A row widget destroyed elsewhere reads as null here, and deleting null does nothing.
    for (const auto& widget : rowWidgets_) delete widget.data();
    rowWidgets_.clear();
    rows_ = rows;
    for (const FeedRowData& row : rows_) {
        QWidget* widget = MakeRow(row, content_);
        // A child added to a parent that is already shown stays hidden until it is shown itself.
        widget->show();
        rowWidgets_.emplace_back(widget);
    }
    offset_ = 0;
    PlaceChildren();
}

void FeedListView::SetListVisible(bool visible) {
    // Kept apart from the widget's own visibility, which is also false while a parent is hidden.
    listVisible_ = visible;
    scroll_->setVisible(visible);
}

int FeedListView::RowHeight(const QWidget* row) const {
    // At least 1, so that a height can be asked for before the view has a width. Wrapped labels
    // make a row's height depend on this width.
    const int width = std::max(1, this->width());
    return row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height();
}

int FeedListView::ListHeight() const {
    int height = 0;
    for (const auto& row : rowWidgets_)
        if (row) height += RowHeight(row);
    return height;
}

void FeedListView::ScrollTo(int offset) {
    // With 1000 pixels of rows in a view of 400, the offset ends at 600 at most, so 800 becomes
    // 600. With 300 pixels of rows the scrollable height is -100; the inner max turns it into 0,
    // since clamp needs an upper bound not below the lower one.
    offset_ = std::clamp(offset, 0, std::max(0, ScrollableHeight()));
    const QPoint target(0, -offset_);
    scrolling_->stop();
    // A hidden view jumps to the target; a shown one glides from wherever a stopped glide left it.
    if (!isVisible() || content_->pos() == target) {
        content_->move(target);
        return;
    }
    scrolling_->setStartValue(content_->pos());
    scrolling_->setEndValue(target);
    scrolling_->start();
}

std::vector<std::size_t> FeedListView::VisibleRows() const {
    std::vector<std::size_t> visible;
    if (!listVisible_) return visible;
    for (std::size_t i = 0; i < rowWidgets_.size(); ++i) {
        const QWidget* row = rowWidgets_[i];
        if (row == nullptr) continue;
        // At offset 400 in a view 300 high, a row at 500 has its top at 100 and counts. A row at
        // 280, 120 high, ends exactly at 0 and does not.
        const int top = row->y() - offset_;
        if (top < height() && top + row->height() > 0) visible.push_back(i);
    }
    return visible;
}

void FeedListView::SetBusy(bool busy) {
    ring_->setVisible(busy);
    if (busy) ring_->raise();
}

void FeedListView::SetNetworkPictureVisible(bool visible) {
    network_->setVisible(visible);
    if (visible) network_->raise();
}

void FeedListView::SetMessage(const std::string& message) {
    message_->setText(QString::fromStdString(message));
    message_->setVisible(!message.empty());
    message_->raise();
}

void FeedListView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceChildren();
}

// The rows at their full height, moved by the offset; the overlays over the whole view.
void FeedListView::PlaceChildren() {
    // A glide still running would move the content away from the position set below.
    scrolling_->stop();
    scroll_->setGeometry(rect());
    content_->setGeometry(0, -offset_, width(), ListHeight());
    int top = 0;
    for (const auto& row : rowWidgets_) {
        if (!row) continue;
        // The same measure as in ListHeight, so the last row ends at the content's lower edge.
        const int height = RowHeight(row);
        row->setGeometry(0, top, width(), height);
        top += height;
    }
    network_->setGeometry(rect());
    message_->setGeometry(rect().adjusted(kRowSpacing, kRowSpacing, -kRowSpacing, -kRowSpacing));
    // Centres the ring: in a width of 800 the ring of 50 starts at 375.
    ring_->move((width() - ring_->width()) / 2, (height() - ring_->height()) / 2);
}

}  // namespace lumora
