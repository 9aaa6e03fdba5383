#pragma once

#include <QWidget>
#include <memory>

#include "Views/SettingsViewModel.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lumora {

// One row of the flyout's settings list: the label, the value box (tagged with the settings key),
// Edit, Update and Cancel, and the validation message, following the row's properties.
class SettingRowView final : public QWidget {
    Q_OBJECT
public:
    SettingRowView(std::shared_ptr<SettingsViewModel> viewModel, SettingsViewModel::SettingRow row,
                   QWidget* parent = nullptr);
    ~SettingRowView() override;

    QLineEdit* ValueBox() const { return value_; }

private:
    void Row_PropertyChanged(const std::string& propertyName);

    std::shared_ptr<SettingsViewModel> viewModel_;
    SettingsViewModel::SettingRow row_;
    EventHandlerList<NotificationBase&, const std::string&>::Token subscription_ = 0;
    QGridLayout* grid_ = nullptr;
    QLabel* label_ = nullptr;
    QLineEdit* value_ = nullptr;
    QPushButton* edit_ = nullptr;
    QPushButton* update_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* error_ = nullptr;
    bool typing_ = false;
};

}  // namespace lumora
