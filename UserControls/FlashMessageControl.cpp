/*
 * Builds a frameless dialog around one centred label, whose text SetMessage replaces.
 */
#include "UserControls/FlashMessageControl.h"

#include <QVBoxLayout>

namespace lumora {

FlashMessageControl::FlashMessageControl(QWidget* parent) : QDialog(parent) {
    setObjectName("FlashMessageControl");
    setWindowFlag(Qt::FramelessWindowHint);
    setMinimumWidth(ContentDialogMinWidth);
    setMaximumWidth(ContentDialogMaxWidth);
    // The placeholder takes the shared border constant, which gives "border: 0px".
    setStyleSheet(QString("#FlashMessageControl { border: %1px; background: #1d3557; }").arg(ContentDialogBorderWidth));
    auto* layout = new QVBoxLayout(this);
    message_ = new QLabel(this);
    message_->setObjectName("txtMessage");
    // Wrapping lets a long message grow in height, as the dialog's width is capped.
    message_->setWordWrap(true);
    // Keeps markup in a message from being rendered as rich text.
    message_->setTextFormat(Qt::PlainText);
    message_->setAlignment(Qt::AlignCenter);
    message_->setStyleSheet("color: white; font-size: 18pt;");
    layout->addWidget(message_);
}

void FlashMessageControl::SetMessage(const std::string& message) { message_->setText(QString::fromStdString(message)); }

}  // namespace lumora
