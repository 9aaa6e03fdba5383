/*
 * Backs the setters of one settings row. Each field is assigned before the notification goes out,
 * so a handler such as SettingRowView::Row_PropertyChanged reads the new value through the getter;
 * the name passed must match the string that handler compares, or its widget stays stale.
 */
#include "Views/SettingModel.h"

#include <utility>

namespace lumora {

void SettingModel::SetSettingName(std::string value) {
    settingName_ = std::move(value);
    NotifyPropertyChanged("SettingName");
}

void SettingModel::SetSettingValue(std::string value) {
    settingValue_ = std::move(value);
    NotifyPropertyChanged("SettingValue");
}

void SettingModel::SetIsSettingEditable(bool value) {
    isSettingEditable_ = value;
    NotifyPropertyChanged("IsSettingEditable");
}

void SettingModel::SetIsEnabled(bool value) {
    isEnabled_ = value;
    NotifyPropertyChanged("IsEnabled");
}

void SettingModel::SetIsUpdateVisible(bool value) {
    isUpdateVisible_ = value;
    NotifyPropertyChanged("IsUpdateVisible");
}

void SettingModel::SetErrorMessage(std::string value) {
    errorMessage_ = std::move(value);
    NotifyPropertyChanged("ErrorMessage");
}

}  // namespace lumora
