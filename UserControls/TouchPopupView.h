#pragma once

#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <memory>

#include "player/ITouchPopupView.h"

namespace lumora {

class WebControl;

// The touch popup over a page: a web renderer that takes input, with a close button under it,
// always covering the whole page. Input anywhere in it counts as activity. Its widgets belong to the
// page; the view itself must go before the page does. UI thread.
class TouchPopupView final : public QObject, public ITouchPopupView {
    Q_OBJECT
public:
    static constexpr int kCloseButtonHeight = 48;

    explicit TouchPopupView(QWidget& page);
    ~TouchPopupView() override;

    bool IsOpen() const override;
    void Open() override;
    void Close() override;
    platform::Task<void> SetPopupWebControl(const std::string& url) override;
    void SetMuteValueBeforePopupOpen(std::optional<bool> muted) override;
    PopupPoint PointerPosition() const override;

    // For the tests: the popup's widget, its web renderer (none while closed) and its close button.
    QWidget* popupMain() const { return popupMain_; }
    WebControl* ucWebView() const { return ucWebView_.get(); }
    QPushButton* btnPopupClose() const { return btnPopupClose_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Page_SizeChanged();
    void ucWebView_Loaded();
    void ucWebView_Unloaded();

    QWidget& page_;
    QPointer<QWidget> popupMain_;
    QPointer<QWidget> grdWebView_;
    QPointer<QPushButton> btnPopupClose_;
    std::shared_ptr<WebControl> ucWebView_;
};

}  // namespace lumora
