#pragma once

#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>
#include <string>
#include <vector>

#include "UserControls/PictureView.h"
#include "UserControls/ProgressRing.h"

namespace lumora {

// What one row of a feed list shows; empty parts are left out.
struct FeedRowData {
    std::string Heading;
    std::string Subheading;
    std::string Body;
    // An http or https address; the row reserves the picture's place while it loads.
    std::string PictureUrl;
    std::string Time;
};

// A vertical list of feed rows that the feed renderers page through by offset, with the activity
// ring, the no-network picture and a message over it. The rows are stacked by the view itself, so
// that their sizes are known at once, without waiting for a layout pass.
class FeedListView final : public QWidget {
    Q_OBJECT
public:
    // scrollName: the object name of the scrolled area.
    explicit FeedListView(const QString& scrollName, QWidget* parent = nullptr);

    void SetRows(const std::vector<FeedRowData>& rows);
    const std::vector<FeedRowData>& Rows() const { return rows_; }
    void SetListVisible(bool visible);
    bool IsListVisible() const { return listVisible_; }

    // The height of the visible area (the step height), in whole pixels.
    int ViewHeight() const { return height(); }
    // The height of the rows together, in whole pixels.
    int ListHeight() const;
    // How far the list can scroll; 0 or less when the rows fit.
    int ScrollableHeight() const { return ListHeight() - ViewHeight(); }
    // Moves the list to the vertical offset, bounded to what it can scroll; a shown list glides there.
    void ScrollTo(int offset);
    int Offset() const { return offset_; }
    // The rows that are on screen now, in list order.
    std::vector<std::size_t> VisibleRows() const;

    void SetBusy(bool busy);
    bool IsBusy() const { return !ring_->isHidden(); }
    void SetNetworkPictureVisible(bool visible);
    bool IsNetworkPictureVisible() const { return !network_->isHidden(); }
    void SetMessage(const std::string& message);
    std::string Message() const { return message_->text().toStdString(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceChildren();
    int RowHeight(const QWidget* row) const;

    QWidget* scroll_;
    QWidget* content_;
    QPropertyAnimation* scrolling_;
    ProgressRing* ring_;
    PictureView* network_;
    QLabel* message_;
    std::vector<FeedRowData> rows_;
    std::vector<QPointer<QWidget>> rowWidgets_;
    bool listVisible_ = true;
    int offset_ = 0;
};

}  // namespace lumora
