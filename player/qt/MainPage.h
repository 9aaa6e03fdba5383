#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

namespace lumora {

class MainPageLogic;
class QtContainerView;

// The player's single page: a root grid whose first child is the page's own view, with the layouts
// after it; the logic behind it runs the start-up sequence when the page is first shown.
class MainPage final : public QWidget {
    Q_OBJECT
public:
    explicit MainPage(QWidget* parent = nullptr);
    ~MainPage() override;

    MainPageLogic& Logic() { return *logic_; }

protected:
    void showEvent(QShowEvent* event) override;
    // Follows the window's visibility and minimised state.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::shared_ptr<QtContainerView> grdMain_;
    std::shared_ptr<MainPageLogic> logic_;
    QPointer<QWidget> window_;
    bool loaded_ = false;
};

}  // namespace lumora
