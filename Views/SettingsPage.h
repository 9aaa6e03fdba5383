#pragma once

#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/EventHandlerList.h"
#include "foundation/NotificationBase.h"
#include "platform/Task.h"
#include "Views/SettingsViewModel.h"

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace lumora {

// The settings flyout over a page, bound to the page's view model: the device's identity and
// resources, its network and server state, the settings list, two local switches, the volume, the
// removable-drive import, and two commands: the system's settings and a log upload now. It covers
// the page; a press beside its panel, Escape or its back button closes it. Every element carries the
// name it is known by as its object name. UI thread.
class SettingsPage final : public QWidget {
    Q_OBJECT
public:
    // The configuration key of the command that opens the system's settings: a program and its
    // arguments separated by blanks, an argument with blanks in double quotes; started without a
    // shell. Without it the button only logs.
    static constexpr const char* kOsSettingsCommandKey = "OS_SETTINGS_COMMAND";
    static constexpr const char* kSelectedTabColor = "#0078D7";
    static constexpr const char* kTabColor = "#B5C5E4";
    static constexpr const char* kNetworkAvailableImage = "ms-appx:///Assets/NetworkAvailableImage.png";
    static constexpr const char* kNetworkImage = "ms-appx:///Assets/NetworkImage.png";

    // Shows a new flyout over the page, which owns it; it deletes itself when closed.
    static SettingsPage* ShowSettingFlyout(std::shared_ptr<SettingsViewModel> viewModel, QWidget& page);
    SettingsPage(std::shared_ptr<SettingsViewModel> viewModel, QWidget& page);
    ~SettingsPage() override;

    // The root of the system whose facts the flyout shows; "/" unless a test sets another.
    static void SetSystemRoot(std::filesystem::path root);
    // A disk size in megabytes (rounded, halves to even) up to 1024 of them, else in gigabytes:
    // "1024 MB (Free)", "3 GB (Free)".
    static std::string DiskSizeText(std::uint64_t bytes, const char* what);

    // Unloads and deletes the flyout.
    void CloseFlyout();
    bool IsLoaded() const { return loaded_; }

    platform::Task<void> DisplayServerStatus();
    void LoadDeviceInformation();
    platform::Task<void> LoadDeviceInformationAsync();

    // Every object below the element, depth first: a child, then its own descendants, then the next.
    static std::vector<QObject*> AllChildren(QObject* element);
    // The first of AllChildren whose "tag" property is set and equals the tag, as T; null otherwise.
    template <typename T>
    static T* FindControlByTag(QObject* element, const QString& tag) {
        for (QObject* child : AllChildren(element)) {
            const QVariant value = child->property("tag");
            if (value.isValid() && value.toString() == tag) return qobject_cast<T*>(child);
        }
        return nullptr;
    }

    // The tab buttons in order, and the flyout's title.
    const std::vector<QToolButton*>& TabButtons() const { return tabButtons_; }
    QString Title() const;
    // The header icon's packaged address.
    std::string HeaderIcon() const { return headerIcon_; }
    bool ShowsMuteSymbol() const;

    void pvtTabControl_SelectionChanged(int index);
    void AppBarButton_Tapped(QToolButton* button);
    platform::Task<void> AppBarOsSettingButton_Tapped(QObject* sender);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildDeviceTab();
    QWidget* BuildSettingsTab();
    QWidget* BuildNetworkTab();
    QWidget* BuildCommandBar();
    QLabel* AddFact(QVBoxLayout* layout, const QString& caption, const char* name);

    void SettingsPage_Loaded();
    void Settings_Unloaded();
    void NetworkInformation_NetworkStatusChanged();
    void btnVolume_Tapped();
    void volumeSlider_ValueChanged(int value);
    void btnFullSyncAlways_Toggled(bool on);
    void btnPushDisplay_Toggled(bool on);
    void lstSettings_Loaded();
    void SettingsViewModel_MuteChange();
    void SettingsViewModel_VolumeChange();
    void ViewModel_PropertyChanged(const std::string& propertyName);
    void RebuildSettingRows();
    void ShowStatus(QLabel* label, const std::string& status);
    void ColourTabButtons(QToolButton* selected);
    void StartOsSettingsCommand();

    std::shared_ptr<SettingsViewModel> settingsViewModel_;
    QWidget& page_;
    QWidget* panel_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* headerIconLabel_ = nullptr;
    std::string headerIcon_;
    QStackedWidget* pvtTabControl_ = nullptr;
    std::vector<QToolButton*> tabButtons_;
    QWidget* lstSettings_ = nullptr;
    QVBoxLayout* settingRows_ = nullptr;
    QToolButton* btnVolume_ = nullptr;
    QSlider* volumeSlider_ = nullptr;
    QCheckBox* btnFullSyncAlways_ = nullptr;
    QCheckBox* btnPushDisplay_ = nullptr;
    QPushButton* btnCopy_ = nullptr;
    QWidget* passwordBox_ = nullptr;
    QLineEdit* txtPassword_ = nullptr;
    QLabel* txtCopyStatus_ = nullptr;
    EventHandlerList<NotificationBase&, const std::string&>::Token viewModelSubscription_ = 0;
    std::optional<EventHandlerList<>::Token> networkSubscription_;
    std::optional<EventHandlerList<>::Token> muteSubscription_;
    std::optional<EventHandlerList<>::Token> volumeSubscription_;
    bool loaded_ = false;
    bool unloaded_ = false;
    bool rowsLoaded_ = false;
};

}  // namespace lumora
