#pragma once

#include <string>

#include "foundation/NotificationBase.h"

namespace lumora {

// One row of the settings list. Every setter stores the value and raises a property change with the
// property's name, equal or not.
class SettingModel final : public NotificationBase {
public:
    // The settings key, for example "1localServerIP".
    const std::string& SettingName() const { return settingName_; }
    void SetSettingName(std::string value);
    const std::string& SettingValue() const { return settingValue_; }
    void SetSettingValue(std::string value);
    // The row offers its Edit action.
    bool IsSettingEditable() const { return isSettingEditable_; }
    void SetIsSettingEditable(bool value);
    // The value box accepts input.
    bool IsEnabled() const { return isEnabled_; }
    void SetIsEnabled(bool value);
    // The Update and Cancel actions are shown.
    bool IsUpdateVisible() const { return isUpdateVisible_; }
    void SetIsUpdateVisible(bool value);
    // The validation message under the row; empty when none.
    const std::string& ErrorMessage() const { return errorMessage_; }
    void SetErrorMessage(std::string value);

private:
    std::string settingName_;
    std::string settingValue_;
    bool isSettingEditable_ = false;
    bool isEnabled_ = false;
    bool isUpdateVisible_ = false;
    std::string errorMessage_;
};

}  // namespace lumora
