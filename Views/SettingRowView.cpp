/*
 * Shows one settings row and keeps it in step with its model. User typing goes straight into the
 * row, while button clicks go to the view model's commands with the row as argument. Changes come
 * back as property names to Row_PropertyChanged, which updates just the widgets that depend on
 * that property.
 */
#include "Views/SettingRowView.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "Views/SettingConverters.h"

namespace lumora {
namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

// The stretch of a column of the given grid length beside the label (4) and the value (6).
int StretchOf(const std::string& gridLength) { return gridLength == "auto" ? 0 : 3; }

}  // namespace

// The widgets are created without a parent; adding them to the grid, which is installed on this
// view, makes the view their owner.
SettingRowView::SettingRowView(std::shared_ptr<SettingsViewModel> viewModel, SettingsViewModel::SettingRow row,
                               QWidget* parent)
    : QWidget(parent), viewModel_(std::move(viewModel)), row_(std::move(row)) {
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 4, 0, 4);
    label_ = new QLabel(Text(Converter::SettingDisplayKeyConverter::Convert(row_->SettingName())));
    label_->setWordWrap(true);
    value_ = new QLineEdit;
    value_->setProperty("tag", Text(row_->SettingName()));
    edit_ = new QPushButton(tr("Edit"));
    update_ = new QPushButton(tr("Update"));
    cancel_ = new QPushButton(tr("Cancel"));
    error_ = new QLabel;
    error_->setWordWrap(true);
    error_->setStyleSheet("color: #FF2424;");
    grid_->addWidget(label_, 0, 0);
    grid_->addWidget(value_, 0, 1);
    grid_->addWidget(edit_, 0, 2);
    grid_->addWidget(update_, 0, 3);
    grid_->addWidget(cancel_, 0, 4);
    grid_->addWidget(error_, 0, 5);
    grid_->setColumnStretch(0, 4);
    grid_->setColumnStretch(1, 6);

    // textEdited fires for user input and not for setText, so showing a value never writes it
    // back. While typing_ is set, a notification raised by the store leaves the box alone;
    // otherwise typing "true" would be replaced by "ON" under the cursor.
    connect(value_, &QLineEdit::textEdited, this, [this](const QString& text) {
        typing_ = true;
        row_->SetSettingValue(text.toStdString());
        typing_ = false;
    });
    connect(edit_, &QPushButton::clicked, this, [this] { viewModel_->SettingEditCommand().Execute(row_); });
    connect(update_, &QPushButton::clicked, this, [this] { viewModel_->SettingUpdateCommand().Execute(row_); });
    connect(cancel_, &QPushButton::clicked, this, [this] { viewModel_->SettingCancelCommand().Execute(row_); });
    // The handler holds a plain this, so the token has to be kept for the destructor to remove it.
    subscription_ = row_->PropertyChanged.Add(
        [this](NotificationBase&, const std::string& propertyName) { Row_PropertyChanged(propertyName); });
    // The empty name stands for every property and gives all widgets their first state.
    Row_PropertyChanged({});
}

// The row is shared and may outlive this view; a handler left behind would call into a destroyed
// widget.
SettingRowView::~SettingRowView() { row_->PropertyChanged.Remove(subscription_); }

void SettingRowView::Row_PropertyChanged(const std::string& propertyName) {
    const bool all = propertyName.empty();
    if ((all || propertyName == "SettingValue") && !typing_)
        value_->setText(Text(Converter::SettingKeyValueConverter::Convert(row_->SettingValue())));
    // Read-only rather than disabled keeps the text selectable; the grey style marks the locked
    // state instead.
    if (all || propertyName == "IsEnabled") {
        value_->setReadOnly(!row_->IsEnabled());
        value_->setStyleSheet(row_->IsEnabled() ? QString{} : QStringLiteral("background: #E6E6E6; color: #6A6A6A;"));
    }
    if (all || propertyName == "IsSettingEditable")
        edit_->setVisible(Converter::BoolToVisibilityConverter::Convert(row_->IsSettingEditable()));
    if (all || propertyName == "IsUpdateVisible") {
        const bool visible = Converter::BoolToVisibilityConverter::Convert(row_->IsUpdateVisible());
        update_->setVisible(visible);
        cancel_->setVisible(visible);
    }
    // An empty message hides the label and takes stretch 0, so label and value share the width
    // 4:6; with a message the split is 4:6:3.
    if (all || propertyName == "ErrorMessage") {
        error_->setText(Text(row_->ErrorMessage()));
        error_->setVisible(Converter::TextToVisibilityConverter::Convert(row_->ErrorMessage()));
        grid_->setColumnStretch(5, StretchOf(Converter::AutoWidthConverter::Convert(row_->ErrorMessage())));
    }
}

}  // namespace lumora
