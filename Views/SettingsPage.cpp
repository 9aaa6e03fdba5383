/*
 * Lays a settings flyout over a page, with a panel of three tabs (device facts, editable settings,
 * network state) and a command bar. The constructor builds the widgets and binds them to the
 * shared view model; the first show then subscribes to network and sound changes and starts
 * loading the facts. Slow reads run on a pool, and each coroutine checks that the flyout still
 * exists before touching a label. Labels are found again by object name, so the names given while
 * building must match those used while loading. Closing ends the subscriptions and deletes the
 * flyout later, from the event loop.
 */
#include "Views/SettingsPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <deque>
#include <functional>

#include "foundation/DeviceSound.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/LumUtilityPages.h"
#include "foundation/LumUtilityStorage.h"
#include "foundation/LumUtilityUi.h"
#include "foundation/NetworkUtility.h"
#include "foundation/SettingsHelper.h"
#include "foundation/qt/QtCursorParking.h"
#include "platform/AppContext.h"
#include "platform/Dispatcher.h"
#include "records/LumUtilityReporting.h"
#include "server/AdaptersHelper.h"
#include "server/HttpHelper.h"
#include "Views/DeviceFacts.h"
#include "Views/OnBoardingPageLogic.h"
#include "Views/SettingConverters.h"
#include "Views/SettingRowView.h"

namespace lumora {
namespace {

using C = LumConstants;

// The upper limit of the panel's width; a narrower page gets a panel of its own width.
constexpr int kPanelWidth = 646;
constexpr int kHeaderIconHeight = 32;
// ForegroundColorConverter picks the colour by comparing these texts, full stop included; a
// changed wording here would turn the status blue.
constexpr const char* kConnected = "Connected.";
constexpr const char* kDisconnected = "Disconnected.";
constexpr const char* kNotAvailable = "NA";
constexpr double kMegabyte = 1024.0 * 1024.0;

// One root for all flyouts, "/" until SetSystemRoot replaces it. LoadDeviceInformationAsync takes
// its copy when it starts, so a later change affects the next load.
std::filesystem::path& SystemRoot() {
    static std::filesystem::path root = "/";
    return root;
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

std::string OrNotAvailable(const std::string& text) { return LumUtility::IsBlankText(text) ? kNotAvailable : text; }

// Halves go to the even neighbour.
long long Rounded(double value) { return std::llrint(std::nearbyint(value)); }

// Counts in units of 1024 * 1024 bytes: 1,572,864 bytes are 1.5 and give "2", while 2,621,440
// bytes are 2.5 and also give "2", because halves go to the even neighbour.
std::string Megabytes(std::uint64_t bytes) { return std::to_string(Rounded(static_cast<double>(bytes) / kMegabyte)); }

// Up to 12 significant digits without trailing zeros: 1920.0 gives "1920" and 1921.25 stays
// "1921.25".
QString Number(double value) { return QString::number(value, 'g', 12); }

// One network refresh at a time across every flyout; the next waits for the one before to end,
// also when that one failed.
class RefreshQueue {
public:
    using Job = std::function<platform::Task<void>()>;

    // The queue is static and so can meet a different dispatcher than the one it last worked with.
    // Jobs and the running flag of the former one are then dropped; a flag left at true would make
    // Add just append, with no loop to take the jobs.
    static void Add(Job job) {
        RefreshQueue& queue = Instance();
        platform::Dispatcher* dispatcher = &platform::Dispatcher::Current();
        if (queue.dispatcher_ != dispatcher) {
            queue.jobs_.clear();
            queue.running_ = false;
            queue.dispatcher_ = dispatcher;
        }
        queue.jobs_.push_back(std::move(job));
        if (!queue.running_) platform::Task<void> run = queue.Run();
    }

private:
    static RefreshQueue& Instance() {
        static RefreshQueue queue;
        return queue;
    }

    // The flag is set before the first co_await, so an Add during a job appends to the deque and
    // this loop picks the new job up. It is cleared once the deque is empty, after which the next
    // Add starts a new loop.
    platform::Task<void> Run() {
        running_ = true;
        while (!jobs_.empty()) {
            // The job is moved into a local of this coroutine because a lambda coroutine reads its
            // captures from the closure object, which has to live until the awaited task ends.
            const Job job = std::move(jobs_.front());
            jobs_.pop_front();
            try {
                co_await job();
            } catch (const std::exception& ex) {
                // Logged and not rethrown, so that the loop goes on with the next waiting job.
                LogHelper::ExceptionLogging(ex, "SettingsPage.NetworkInformation_NetworkStatusChanged");
            }
        }
        running_ = false;
    }

    std::deque<Job> jobs_;
    bool running_ = false;
    platform::Dispatcher* dispatcher_ = nullptr;
};

// Has no parent yet; the layout it is added to hands it to the widget that carries the layout. The
// object name lets the button be found from outside.
QToolButton* AppBarButton(const QString& label, const char* name) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setText(label);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

QWidget* Scrolled(QWidget* content) {
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(content);
    return area;
}

}  // namespace

// The page owns the flyout as its child, and the flyout also deletes itself after CloseFlyout, so
// a caller must not keep the returned pointer beyond that. raise() puts it above the page's other
// children.
SettingsPage* SettingsPage::ShowSettingFlyout(std::shared_ptr<SettingsViewModel> viewModel, QWidget& page) {
    auto* flyout = new SettingsPage(std::move(viewModel), page);
    flyout->show();
    flyout->raise();
    return flyout;
}

// The order matters: the tabs are built first because the later steps use their widgets, stored
// values are put in before the change signals are connected, and the view model is subscribed to
// last, followed by one full refresh.
SettingsPage::SettingsPage(std::shared_ptr<SettingsViewModel> viewModel, QWidget& page)
    : QWidget(&page), settingsViewModel_(std::move(viewModel)), page_(page) {
    setObjectName("SettingsPage");
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(page_.rect());
    // The page's resize events reach eventFilter, which keeps the flyout as large as the page.
    page_.installEventFilter(this);

    panel_ = new QFrame(this);
    panel_->setObjectName("grdSettingSection");
    panel_->setAutoFillBackground(true);
    panel_->setStyleSheet("#grdSettingSection { background: white; }");
    auto* layout = new QVBoxLayout(panel_);

    auto* header = new QHBoxLayout;
    auto* back = new QToolButton;
    back->setObjectName("btnBack");
    back->setText(tr("Back"));
    connect(back, &QToolButton::clicked, this, [this] { CloseFlyout(); });
    title_ = new QLabel(tr("Settings"));
    title_->setObjectName("Title");
    headerIconLabel_ = new QLabel;
    headerIconLabel_->setObjectName("HeaderIcon");
    header->addWidget(back);
    header->addWidget(title_, 1);
    header->addWidget(headerIconLabel_);
    layout->addLayout(header);

    auto* tabs = new QHBoxLayout;
    tabs->setObjectName("stcController");
    tabButtons_ = {AppBarButton(tr("Device"), "btnDeviceTab"), AppBarButton(tr("Settings"), "btnSettingsTab"),
                   AppBarButton(tr("Network"), "btnNetworkTab")};
    for (QToolButton* button : tabButtons_) {
        tabs->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, button] { AppBarButton_Tapped(button); });
    }
    layout->addLayout(tabs);

    pvtTabControl_ = new QStackedWidget;
    pvtTabControl_->setObjectName("pvtTabControl");
    pvtTabControl_->addWidget(Scrolled(BuildDeviceTab()));
    pvtTabControl_->addWidget(Scrolled(BuildSettingsTab()));
    pvtTabControl_->addWidget(Scrolled(BuildNetworkTab()));
    layout->addWidget(pvtTabControl_, 1);
    layout->addWidget(BuildCommandBar());
    // Connected after the tabs are added, because adding the first one to an empty stack already
    // makes it current and emits currentChanged.
    connect(pvtTabControl_, &QStackedWidget::currentChanged, this, [this](int index) { pvtTabControl_SelectionChanged(index); });
    ColourTabButtons(nullptr);

    // Clears the text that an earlier copy may have left in the shared view model, before the
    // first refresh shows it.
    settingsViewModel_->SetCopyStatus({});
    btnPushDisplay_->setChecked(platform::ToBoolean(SettingsHelper::GetLocalStorageValue(C::SETTING_ALLOWED_PUSH_TO_VISIBLE)));
    btnFullSyncAlways_->setChecked(
        platform::ToBoolean(SettingsHelper::GetLocalStorageValue(C::SETTING_ALLOWED_FULL_SYNC_ALWAYS)));
    // The slider counts tenths: a level of 0.7 becomes 7, and 0.25 becomes 2.5 and then 2. Like
    // the two check boxes, it is set before its signal is connected, so opening the flyout doesn't
    // write the loaded values back.
    volumeSlider_->setValue(static_cast<int>(Rounded(SettingsViewModel::VolumeLevel() * 10)));
    connect(btnPushDisplay_, &QCheckBox::toggled, this, [this](bool on) { btnPushDisplay_Toggled(on); });
    connect(btnFullSyncAlways_, &QCheckBox::toggled, this, [this](bool on) { btnFullSyncAlways_Toggled(on); });
    connect(volumeSlider_, &QSlider::valueChanged, this, [this](int value) { volumeSlider_ValueChanged(value); });

    viewModelSubscription_ = settingsViewModel_->PropertyChanged.Add(
        [this](NotificationBase&, const std::string& propertyName) { ViewModel_PropertyChanged(propertyName); });
    // The empty name refreshes everything that follows the view model, including the setting rows.
    ViewModel_PropertyChanged({});
}

// The three optional tokens are empty after CloseFlyout and still set when the page destroys an
// open flyout, so each is removed exactly once. The view model's token lasts until here in both
// cases.
SettingsPage::~SettingsPage() {
    settingsViewModel_->PropertyChanged.Remove(viewModelSubscription_);
    if (networkSubscription_) NetworkUtility::NetworkStatusChanged().Remove(*networkSubscription_);
    if (muteSubscription_) DeviceSound::MuteChange().Remove(*muteSubscription_);
    if (volumeSubscription_) DeviceSound::VolumeChange().Remove(*volumeSubscription_);
}

void SettingsPage::SetSystemRoot(std::filesystem::path root) { SystemRoot() = std::move(root); }

// Up to 1024 megabytes the size stays in MB, so 1024 gives "1024 MB (Free)" and 1025 gives "1 GB
// (Free)". The GB figure is computed from the bytes again rather than from the rounded megabytes,
// so it is rounded once: 1536 megabytes are 1.5 and give 2 GB.
std::string SettingsPage::DiskSizeText(std::uint64_t bytes, const char* what) {
    const long long megabytes = Rounded(static_cast<double>(bytes) / kMegabyte);
    if (megabytes <= 1024) return std::to_string(megabytes) + " MB (" + what + ")";
    return std::to_string(Rounded(static_cast<double>(bytes) / kMegabyte / 1024.0)) + " GB (" + what + ")";
}

// The object name is how the loading methods find the value label again, so renaming one means
// changing the findChild calls too. Caption and value share the width 4:6.
QLabel* SettingsPage::AddFact(QVBoxLayout* layout, const QString& caption, const char* name) {
    auto* row = new QHBoxLayout;
    auto* captionLabel = new QLabel(caption);
    captionLabel->setStyleSheet("color: #6A6A6A;");
    auto* value = new QLabel;
    value->setObjectName(name);
    value->setWordWrap(true);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(captionLabel, 4);
    row->addWidget(value, 6);
    layout->addLayout(row);
    return value;
}

// The values start empty; LoadDeviceInformationAsync fills them in two steps, first the system
// facts and then the disk sizes.
QWidget* SettingsPage::BuildDeviceTab() {
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    AddFact(layout, tr("Operating system"), "txtOSName");
    AddFact(layout, tr("OS version"), "txtOSVersion");
    AddFact(layout, tr("App version"), "txtAppVersion");
    AddFact(layout, tr("Brand"), "txtBrandName");
    AddFact(layout, tr("Board"), "txtBoardName");
    AddFact(layout, tr("Model"), "txtModelName");
    AddFact(layout, tr("Manufacturer"), "txtDeviceManufacturer");
    AddFact(layout, tr("Screen resolution"), "txtScreenResolution");
    AddFact(layout, tr("Memory used"), "txtUsedRAM");
    AddFact(layout, tr("Memory available"), "txtAvailableRAM");
    AddFact(layout, tr("Disk total"), "txtTotalDiskStorage");
    AddFact(layout, tr("Disk used"), "txtUsedDiskStorage");
    AddFact(layout, tr("Disk free"), "txtFreeDiskStorage");
    layout->addStretch();
    return tab;
}

// Builds the widgets without their state: the constructor loads the switches and the slider, and
// ViewModel_PropertyChanged sets the rows, the copy button, the password panel and the copy
// status.
QWidget* SettingsPage::BuildSettingsTab() {
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    lstSettings_ = new QWidget;
    lstSettings_->setObjectName("lstSettings");
    settingRows_ = new QVBoxLayout(lstSettings_);
    settingRows_->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lstSettings_);

    btnFullSyncAlways_ = new QCheckBox(tr("Full sync always"));
    btnFullSyncAlways_->setObjectName("btnFullSyncAlways");
    btnPushDisplay_ = new QCheckBox(tr("Show received commands"));
    btnPushDisplay_->setObjectName("btnPushDisplay");
    layout->addWidget(btnFullSyncAlways_);
    layout->addWidget(btnPushDisplay_);

    auto* sound = new QHBoxLayout;
    btnVolume_ = new QToolButton;
    btnVolume_->setObjectName("btnVolume");
    connect(btnVolume_, &QToolButton::clicked, this, [this] { btnVolume_Tapped(); });
    volumeSlider_ = new QSlider(Qt::Horizontal);
    volumeSlider_->setObjectName("volumeSlider");
    // Eleven positions, each a tenth of the volume level between 0.0 and 1.0.
    volumeSlider_->setRange(0, 10);
    volumeSlider_->setPageStep(1);
    sound->addWidget(btnVolume_);
    sound->addWidget(volumeSlider_, 1);
    layout->addLayout(sound);

    btnCopy_ = new QPushButton(tr("Copy from removable drive"));
    btnCopy_->setObjectName("btnCopy");
    connect(btnCopy_, &QPushButton::clicked, this, [this] { settingsViewModel_->CopyDataCommandClick(); });
    layout->addWidget(btnCopy_);
    passwordBox_ = new QWidget;
    passwordBox_->setObjectName("pnlPassword");
    auto* password = new QHBoxLayout(passwordBox_);
    password->setContentsMargins(0, 0, 0, 0);
    txtPassword_ = new QLineEdit;
    txtPassword_->setObjectName("txtPassword");
    txtPassword_->setEchoMode(QLineEdit::Password);
    // textEdited reports user input alone, so a password set by the view model is not sent back to
    // it.
    connect(txtPassword_, &QLineEdit::textEdited, this,
            [this](const QString& text) { settingsViewModel_->SetDecryptionPassword(text.toStdString()); });
    auto* start = new QPushButton(tr("Start"));
    start->setObjectName("btnStartCopy");
    connect(start, &QPushButton::clicked, this,
            [this] { platform::Task<void> import = settingsViewModel_->StartCopyCommandClick(); });
    auto* cancel = new QPushButton(tr("Cancel"));
    cancel->setObjectName("btnCancelCopy");
    connect(cancel, &QPushButton::clicked, this, [this] { settingsViewModel_->CancelCopyCommandClick(); });
    password->addWidget(txtPassword_, 1);
    password->addWidget(start);
    password->addWidget(cancel);
    layout->addWidget(passwordBox_);
    txtCopyStatus_ = new QLabel;
    txtCopyStatus_->setObjectName("txtCopyStatus");
    txtCopyStatus_->setWordWrap(true);
    layout->addWidget(txtCopyStatus_);
    layout->addStretch();
    return tab;
}

// LoadDeviceInformation fills the first four values. The two server values come from
// DisplayServerStatus, which probes the servers when this tab is selected or the network changes.
QWidget* SettingsPage::BuildNetworkTab() {
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    AddFact(layout, tr("Network"), "txtNetworConnectionStatus");
    AddFact(layout, tr("Network type"), "txtNetworkType");
    AddFact(layout, tr("MAC address"), "txtMACAddress");
    AddFact(layout, tr("IP address"), "txtIPAddress");
    AddFact(layout, tr("Local server"), "txtLocalStatus");
    AddFact(layout, tr("Server"), "txtCMSStatus");
    layout->addStretch();
    return tab;
}

// Both buttons share one handler, which tells them apart by the "tag" property.
QWidget* SettingsPage::BuildCommandBar() {
    auto* bar = new QWidget;
    bar->setObjectName("MyAnimatedRectangle");
    auto* layout = new QHBoxLayout(bar);
    QToolButton* osSettings = AppBarButton(tr("System settings"), "btnOsSettings");
    osSettings->setProperty("tag", "0");
    QToolButton* logUpload = AppBarButton(tr("Upload logs"), "btnLogUpload");
    logUpload->setProperty("tag", "1");
    for (QToolButton* button : {osSettings, logUpload}) {
        layout->addWidget(button);
        connect(button, &QToolButton::clicked, this,
                [this, button] { platform::Task<void> command = AppBarOsSettingButton_Tapped(button); });
    }
    return bar;
}

// A widget gets a show event each time it is shown, but subscribing and loading must happen once.
// The flag is set before loading because RebuildSettingRows tests it too.
void SettingsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (loaded_) return;
    loaded_ = true;
    SettingsPage_Loaded();
}

// Puts the pointer back at its stored position before making it visible again, then starts
// everything that needs the flyout on screen.
void SettingsPage::SettingsPage_Loaded() {
    const double x = platform::ToDouble(SettingsHelper::GetLocalStorageValue(LumUtility::MOUSE_CURSOR_X_KEY));
    const double y = platform::ToDouble(SettingsHelper::GetLocalStorageValue(LumUtility::MOUSE_CURSOR_Y_KEY));
    QCursor::setPos(static_cast<int>(x), static_cast<int>(y));
    QtCursorParking::RestoreCursor();
    SettingsViewModel_MuteChange();

    // The handlers post to the dispatcher instead of touching widgets inside the event. The flyout
    // may be deleted between the post and its execution, so the guarded pointer is tested in the
    // posted part. The dispatcher is captured by reference and has to outlive the subscriptions.
    const QPointer<SettingsPage> self(this);
    platform::Dispatcher& dispatcher = platform::Dispatcher::Current();
    networkSubscription_ = NetworkUtility::NetworkStatusChanged().Add([self, &dispatcher] {
        dispatcher.Post([self] {
            if (self) self->NetworkInformation_NetworkStatusChanged();
        });
    });
    muteSubscription_ = DeviceSound::MuteChange().Add([self, &dispatcher] {
        dispatcher.Post([self] {
            if (self) self->SettingsViewModel_MuteChange();
        });
    });
    volumeSubscription_ = DeviceSound::VolumeChange().Add([self, &dispatcher] {
        dispatcher.Post([self] {
            if (self) self->SettingsViewModel_VolumeChange();
        });
    });
    // Rows built by the constructor came before loaded_ was set, so RebuildSettingRows left the
    // first focus to this call.
    if (!settingsViewModel_->ListOfSettings().empty()) lstSettings_Loaded();
    platform::Task<void> information = LoadDeviceInformationAsync();
}

// Back, Escape and a press beside the panel all end here, possibly more than once before the
// deletion takes place; unloaded_ lets the teardown run once. The deletion is deferred because the
// call can come from the click signal of a child button.
void SettingsPage::CloseFlyout() {
    if (!unloaded_) {
        unloaded_ = true;
        Settings_Unloaded();
    }
    hide();
    deleteLater();
}

// Undoes the work of SettingsPage_Loaded. The tokens are reset after removal so that the
// destructor skips them; the view model's subscription stays until then. If onboarding is still
// needed, closing the flyout also hands the view model to the registration step.
void SettingsPage::Settings_Unloaded() {
    if (!LumUtility::IsOnBoardingPage) LumUtility::StartCursorVisibilityTimer();
    if (networkSubscription_) NetworkUtility::NetworkStatusChanged().Remove(*networkSubscription_);
    if (muteSubscription_) DeviceSound::MuteChange().Remove(*muteSubscription_);
    if (volumeSubscription_) DeviceSound::VolumeChange().Remove(*volumeSubscription_);
    networkSubscription_.reset();
    muteSubscription_.reset();
    volumeSubscription_.reset();
    if (LumUtility::IsOnboardingNeeded())
        platform::Task<void> registration = OnBoardingPageLogic::StartOrHoldRegistration(settingsViewModel_);
}

// Shows what is known at once, then reads the system facts and the disk sizes in two pool jobs, so
// the facts appear without waiting for the disk. The flyout can be closed during either wait,
// hence the test of self after each one.
platform::Task<void> SettingsPage::LoadDeviceInformationAsync() {
    const QPointer<SettingsPage> self(this);
    ColourTabButtons(tabButtons_.front());
    ShowStatus(findChild<QLabel*>("txtNetworConnectionStatus"),
               NetworkUtility::IsNetworkAvailable() ? kConnected : kDisconnected);
    // The root is copied into the closure, so the pool job doesn't read the shared path while
    // SetSystemRoot may be replacing it.
    auto readFacts = [root = SystemRoot()] { return DeviceFacts::Read(root); };
    const DeviceFacts facts = co_await platform::RunOnPool(readFacts);
    if (!self) co_return;
    const std::string manufacturer = facts.SystemManufacturer;
    // The board name is the manufacturer's first word: "Maker Ltd" gives "Maker". Without a space
    // find returns npos and the whole text is kept; an empty text becomes "NA".
    findChild<QLabel*>("txtBoardName")->setText(Text(OrNotAvailable(manufacturer.substr(0, manufacturer.find(' ')))));
    findChild<QLabel*>("txtBrandName")->setText(Text(OrNotAvailable(facts.SystemProductName)));
    findChild<QLabel*>("txtOSName")->setText(Text(facts.OperatingSystemName + " " + facts.OperatingSystemVersion));
    findChild<QLabel*>("txtOSVersion")->setText(Text(facts.OperatingSystemVersion));
    findChild<QLabel*>("txtModelName")->setText(Text(OrNotAvailable(facts.SystemProductName)));
    findChild<QLabel*>("txtDeviceManufacturer")->setText(Text(OrNotAvailable(facts.SystemManufacturer)));
    findChild<QLabel*>("txtAppVersion")->setText(Text(LumUtility::GetAppCurrentVersion()));
    findChild<QLabel*>("txtUsedRAM")->setText(Text(Megabytes(facts.AppMemoryUsage) + " MB  (Memory Usage)"));
    findChild<QLabel*>("txtAvailableRAM")->setText(Text(Megabytes(facts.AppMemoryUsageLimit) + " MB  (Usage Limit)"));
    findChild<QLabel*>("txtIPAddress")->setText(Text(NetworkUtility::GetIP()));
    findChild<QLabel*>("txtMACAddress")->setText(Text(AdaptersHelper::GetMacInfo().ConnectedMac));
    // The figure is the size of the page's window in device pixels: 1280 x 720 at a ratio of 1.5
    // gives "1920 x 1080".
    const QWidget* window = page_.window();
    const double pixels = window->devicePixelRatioF();
    findChild<QLabel*>("txtScreenResolution")->setText(Number(window->width() * pixels) + " x " + Number(window->height() * pixels));
    LoadDeviceInformation();
    auto readDisk = [] { return std::make_pair(LumUtility::GetFreeSpace(), LumUtility::GetTotalSpace()); };
    const auto [freeBytes, totalBytes] = co_await platform::RunOnPool(readDisk);
    if (!self) co_return;
    findChild<QLabel*>("txtFreeDiskStorage")->setText(Text(DiskSizeText(freeBytes, "Free")));
    findChild<QLabel*>("txtTotalDiskStorage")->setText(Text(DiskSizeText(totalBytes, "Total")));
    // The sizes are unsigned, so the free bytes are capped at the total; a larger free value then
    // gives 0 used instead of wrapping round to a huge number.
    findChild<QLabel*>("txtUsedDiskStorage")->setText(Text(DiskSizeText(totalBytes - std::min(freeBytes, totalBytes), "Used")));
}

// The part of the facts that changes with the network, run on the first load and again from each
// queued refresh. Without a network the type reads "NA" and the header shows the other icon.
void SettingsPage::LoadDeviceInformation() {
    const bool available = NetworkUtility::IsNetworkAvailable();
    ShowStatus(findChild<QLabel*>("txtNetworConnectionStatus"), available ? kConnected : kDisconnected);
    findChild<QLabel*>("txtNetworkType")->setText(available ? Text(NetworkUtility::GetNetworkProfileName()) : kNotAvailable);
    headerIcon_ = available ? kNetworkAvailableImage : kNetworkImage;
    const QPixmap icon(Text(LumUtility::PackageFilePath(headerIcon_).string()));
    // A null pixmap, from an image that could not be loaded, is passed on unscaled and leaves the
    // icon blank.
    headerIconLabel_->setPixmap(icon.isNull() ? icon : icon.scaledToHeight(kHeaderIconHeight, Qt::SmoothTransformation));
    findChild<QLabel*>("txtIPAddress")->setText(Text(NetworkUtility::GetIP()));
    findChild<QLabel*>("txtMACAddress")->setText(Text(AdaptersHelper::GetMacInfo().ConnectedMac));
}

// Probes the local server first and the other server after it, each on the pool so that a slow
// answer doesn't block the flyout. A missing or blank local address skips the first probe and
// shows "NA". The second label changes only after the first probe has ended.
platform::Task<void> SettingsPage::DisplayServerStatus() {
    const QPointer<SettingsPage> self(this);
    const std::optional<std::string> localServer = HttpHelper::GetLocalServerUrl();
    std::string localStatus = kNotAvailable;
    if (localServer && !LumUtility::IsBlankText(*localServer)) {
        auto probeLocal = [] { return HttpHelper::IsLocalServerConnected(); };
        localStatus = co_await platform::RunOnPool(probeLocal) ? kConnected : kDisconnected;
        if (!self) co_return;
    }
    ShowStatus(findChild<QLabel*>("txtLocalStatus"), localStatus);
    auto probeServer = [] { return HttpHelper::IsCMSServerConnected(); };
    const bool serverAnswered = co_await platform::RunOnPool(probeServer);
    if (!self) co_return;
    ShowStatus(findChild<QLabel*>("txtCMSStatus"), serverAnswered ? kConnected : kDisconnected);
}

// Goes through the queue, so several quick changes are handled one after another. The job may
// start long after the event; it ends at once if its flyout is gone. Awaiting the server probes
// keeps the next job waiting until they are done.
void SettingsPage::NetworkInformation_NetworkStatusChanged() {
    const QPointer<SettingsPage> self(this);
    RefreshQueue::Add([self]() -> platform::Task<void> {
        if (!self) co_return;
        self->LoadDeviceInformation();
        co_await self->DisplayServerStatus();
    });
}

// Text and colour are set together from the same status, so they can't disagree; "NA" takes the
// colour for other texts.
void SettingsPage::ShowStatus(QLabel* label, const std::string& status) {
    label->setText(Text(status));
    label->setStyleSheet(QString("color: %1;").arg(Text(Converter::ForegroundColorConverter::Convert(status))));
}

// A null argument matches no button and gives all tabs the plain colour. The "fill" property keeps
// the chosen colour readable without parsing the style sheet.
void SettingsPage::ColourTabButtons(QToolButton* selected) {
    for (QToolButton* button : tabButtons_) {
        const char* colour = button == selected ? kSelectedTabColor : kTabColor;
        button->setProperty("fill", colour);
        button->setStyleSheet(QString("QToolButton { background: %1; color: white; padding: 6px; }").arg(colour));
    }
}

// An empty stack reports -1, which selects no button. Index 2 is the network tab, by the order in
// which the constructor adds the tabs; the servers are probed each time it becomes current.
void SettingsPage::pvtTabControl_SelectionChanged(int index) {
    ColourTabButtons(index >= 0 && index < static_cast<int>(tabButtons_.size()) ? tabButtons_[index] : nullptr);
    if (index == 2) platform::Task<void> status = DisplayServerStatus();
}

// The button's position in tabButtons_ is also the index of its tab, so both orders must stay the
// same. The colours are set here as well because tapping the tab already shown emits no
// currentChanged; for the same reason such a tap starts no new probe.
void SettingsPage::AppBarButton_Tapped(QToolButton* button) {
    ColourTabButtons(nullptr);
    title_->setText(button->text());
    ColourTabButtons(button);
    const auto position = std::find(tabButtons_.begin(), tabButtons_.end(), button);
    if (position != tabButtons_.end()) pvtTabControl_->setCurrentIndex(static_cast<int>(position - tabButtons_.begin()));
}

QString SettingsPage::Title() const { return title_->text(); }

// Tag "0" opens the system's settings, and any other non-empty tag uploads the logs on the pool. A
// sender that is no tool button, or has no tag, is ignored.
platform::Task<void> SettingsPage::AppBarOsSettingButton_Tapped(QObject* sender) {
    const auto* button = qobject_cast<QToolButton*>(sender);
    if (button == nullptr) co_return;
    const QString tag = button->property("tag").toString();
    if (tag.isEmpty()) co_return;
    if (tag == "0") {
        StartOsSettingsCommand();
        co_return;
    }
    auto upload = [] { LumUtility::ForceLogUpload(); };
    co_await platform::RunOnPool(upload);
}

// The command comes from the configuration and counts as empty when there is no current
// application context. An empty or blank command is logged and nothing is started.
void SettingsPage::StartOsSettingsCommand() {
    const std::string command =
        platform::AppContext::HasCurrent() ? platform::AppContext::Current().Config().Value(kOsSettingsCommandKey) : "";
    // Splits at spaces but keeps quoted parts whole: tool "a b" gives the program tool and the
    // single argument a b.
    QStringList arguments = QProcess::splitCommand(Text(command));
    if (arguments.isEmpty()) {
        LogHelper::LogMessage(std::string("SettingsPage: no \"") + kOsSettingsCommandKey +
                              "\" is configured; the system's settings are not opened");
        return;
    }
    const QString program = arguments.takeFirst();
    // Detached, so the started program doesn't depend on this process; a false result means that
    // it did not start.
    if (!QProcess::startDetached(program, arguments))
        LogHelper::LogMessage("SettingsPage: the system's settings command " + program.toStdString() + " did not start");
}

// Changes the state alone; symbol and icon are changed in SettingsViewModel_MuteChange.
void SettingsPage::btnVolume_Tapped() { SettingsViewModel::SetIsMuted(!SettingsViewModel::IsMuted()); }

// Position 7 becomes 0.7; dividing by 10.0 and not 10 keeps the fraction.
void SettingsPage::volumeSlider_ValueChanged(int value) { SettingsViewModel::SetVolumeLevel(value / 10.0); }

// Stored as the words that the constructor turns back with ToBoolean on the next opening.
void SettingsPage::btnFullSyncAlways_Toggled(bool on) {
    SettingsHelper::SaveLocalStorageValue(C::SETTING_ALLOWED_FULL_SYNC_ALWAYS, on ? "True" : "False");
}

void SettingsPage::btnPushDisplay_Toggled(bool on) {
    SettingsHelper::SaveLocalStorageValue(C::SETTING_ALLOWED_PUSH_TO_VISIBLE, on ? "True" : "False");
}

// Gives the customer code box the focus the first time there are rows. It is called from the first
// load or from RebuildSettingRows, whichever has rows first; rowsLoaded_ keeps later rebuilds from
// taking the focus away. Without a box of that tag the focus stays where it is.
void SettingsPage::lstSettings_Loaded() {
    rowsLoaded_ = true;
    if (auto* customerCode = FindControlByTag<QLineEdit>(lstSettings_, C::SETTING_CUSTOMER_CODE))
        customerCode->setFocus(Qt::OtherFocusReason);
}

// Reads the property set beside the icon, since an icon can't be compared; it is false until the
// first SettingsViewModel_MuteChange.
bool SettingsPage::ShowsMuteSymbol() const { return btnVolume_->property("symbol").toString() == "Mute"; }

void SettingsPage::SettingsViewModel_MuteChange() {
    const bool muted = SettingsViewModel::IsMuted();
    btnVolume_->setProperty("symbol", muted ? "Mute" : "Volume");
    btnVolume_->setIcon(style()->standardIcon(muted ? QStyle::SP_MediaVolumeMuted : QStyle::SP_MediaVolume));
}

// Setting the position it already has emits nothing, which ends the exchange between slider and
// level: position 2 writes 0.2, and 0.2 gives position 2 again.
void SettingsPage::SettingsViewModel_VolumeChange() {
    volumeSlider_->setValue(static_cast<int>(Rounded(SettingsViewModel::VolumeLevel() * 10)));
}

// Applies one changed property, or all of them for an empty name. Text, colour and visibility of
// the copy status are renewed together, whichever of its two properties changed.
void SettingsPage::ViewModel_PropertyChanged(const std::string& propertyName) {
    const SettingsViewModel& viewModel = *settingsViewModel_;
    const bool all = propertyName.empty();
    if (all || propertyName == "ListOfSettings") RebuildSettingRows();
    if (all || propertyName == "CopyButtonVisibility")
        btnCopy_->setVisible(Converter::BoolToVisibilityConverter::Convert(viewModel.CopyButtonVisibility()));
    if (all || propertyName == "UserPasswordVisibility")
        passwordBox_->setVisible(Converter::BoolToVisibilityConverter::Convert(viewModel.UserPasswordVisibility()));
    // A password typed by the user comes back here as a notification with the same text; setting
    // it again would move the cursor to the end, so equal texts are skipped.
    if ((all || propertyName == "DecryptionPassword") && txtPassword_->text().toStdString() != viewModel.DecryptionPassword())
        txtPassword_->setText(Text(viewModel.DecryptionPassword()));
    if (all || propertyName == "CopyStatus" || propertyName == "CopyStatusForgroundColor") {
        txtCopyStatus_->setText(Text(viewModel.CopyStatus()));
        txtCopyStatus_->setStyleSheet(QString("color: %1;").arg(Text(viewModel.CopyStatusForgroundColor())));
        txtCopyStatus_->setVisible(Converter::TextToVisibilityConverter::Convert(viewModel.CopyStatus()));
    }
}

// Replaces all rows with new ones, in the order of the view model's list.
void SettingsPage::RebuildSettingRows() {
    // The children also include the layout, hence the cast. deleteLater leaves the child list
    // unchanged during this loop, and it keeps a row alive whose own button click may have led to
    // the rebuild; hiding it removes it from view until then.
    for (QObject* child : lstSettings_->children()) {
        if (auto* row = qobject_cast<SettingRowView*>(child)) {
            settingRows_->removeWidget(row);
            row->hide();
            row->deleteLater();
        }
    }
    for (const SettingsViewModel::SettingRow& row : settingsViewModel_->ListOfSettings())
        settingRows_->addWidget(new SettingRowView(settingsViewModel_, row, lstSettings_));
    // Covers a list that gets its first rows after the flyout was loaded.
    if (loaded_ && !rowsLoaded_ && !settingsViewModel_->ListOfSettings().empty()) lstSettings_Loaded();
}

// Depth first: each child is followed by everything below it before its next sibling. The element
// itself is not included, and null gives an empty list.
std::vector<QObject*> SettingsPage::AllChildren(QObject* element) {
    std::vector<QObject*> found;
    if (element == nullptr) return found;
    for (QObject* child : element->children()) {
        found.push_back(child);
        const std::vector<QObject*> below = AllChildren(child);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

// The panel stands at the right edge over the page's whole height; its title grows with it.
void SettingsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // On a page 1920 wide the panel is 646 wide and starts at x = 1274; on one 500 wide it fills
    // the width from x = 0.
    const int panelWidth = std::min(kPanelWidth, width());
    panel_->setGeometry(width() - panelWidth, 0, panelWidth, height());
    // A page without area has no meaningful font size, so the title keeps its last font.
    if (panelWidth <= 0 || height() <= 0) return;
    QFont font = title_->font();
    // The converted size is cut to whole pixels and never falls below 12, so the title stays
    // readable on a small page.
    font.setPixelSize(std::max(12, static_cast<int>(Converter::FontSizeConverter::Convert(panelWidth, height(), {}))));
    title_->setFont(font);
}

// Accepting the press keeps it from passing to the page underneath. A press on an empty part of
// the panel also arrives here and does nothing; outside the panel it closes the flyout.
void SettingsPage::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (!panel_->geometry().contains(event->position().toPoint())) CloseFlyout();
}

// Kept from the page as well, which would otherwise get a release without its press.
void SettingsPage::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

// Escape arrives here when the flyout has the focus or a focused child passes the key on; other
// keys take the usual path.
void SettingsPage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        CloseFlyout();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Follows the page's size, which in turn moves the panel through resizeEvent. The event is only
// observed: the base class's result is returned, so the page still handles its own resize.
bool SettingsPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &page_ && event->type() == QEvent::Resize) {
        setGeometry(page_.rect());
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace lumora
