#pragma once

#include <QDialog>
#include <QLabel>
#include <string>

namespace lumora {

// The dialog for short messages: no border, between 600 and 800 pixels wide.
class FlashMessageControl final : public QDialog {
    Q_OBJECT
public:
    // The sizes that the player's dialogs share.
    static constexpr int ContentDialogBorderWidth = 0;
    static constexpr int ContentDialogMinWidth = 600;
    static constexpr int ContentDialogMaxWidth = 800;

    explicit FlashMessageControl(QWidget* parent = nullptr);

    void SetMessage(const std::string& message);
    std::string Message() const { return message_->text().toStdString(); }

private:
    QLabel* message_;
};

}  // namespace lumora
