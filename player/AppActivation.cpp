/*
 * Handles what the app is started or activated with: protocol URIs become commands, and other
 * arguments start an ordinary launch. OnStartArgument picks the route and OnActivated parses the
 * URI and acts on its scheme and host. Two helpers form a pair: LeaveScreenForTPA gives the screen
 * to another app and records that, and TakeScreenBack undoes it. Except for the exit request, each
 * activation ends in LaunchWihProtocol, which builds the first page if there is none yet.
 */
#include <optional>
#include <string>

#include "control/LumUtilityTPA.h"
#include "control/TPAPackages.h"
#include "foundation/DeviceSound.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityUi.h"
#include "foundation/TextFormat.h"
#include "player/ActivationUri.h"
#include "player/App.h"
#include "player/LayoutHelper.h"

namespace lumora {
namespace {

using C = LumConstants;

}  // namespace

platform::Task<void> App::OnStartArgument(std::string argument) {
    // Each co_await on its own statement with named arguments: GCC 12 miscompiles co_await on
    // temporaries inside branches.
    const bool isActivation = ActivationUri::Parse(argument).has_value();
    // The argument is parsed here only to choose the route; OnActivated parses the same text again
    // for its parts.
    if (isActivation) {
        std::string uri = std::move(argument);
        co_await OnActivated(std::move(uri));
        co_return;
    }
    LaunchActivatedEventArgs args{std::move(argument), false};
    co_await OnLaunched(std::move(args));
}

platform::Task<void> App::OnActivated(std::string uri) {
    bool activateApp = true;
    const std::optional<ActivationUri> activation = ActivationUri::Parse(uri);
    const std::string scheme = activation ? activation->scheme : std::string{};
    // An exit request returns before any page is built or the window is activated.
    if (scheme == C::APP_PROTOCOL_SCHEME_CLOSE) {
        LogHelper::LogMessage("App.OnActivated: asked to exit");
        if (exitRequest_) exitRequest_();
        co_return;
    }
    if (scheme == C::APP_PROTOCOL_SCHEME_LUM && !activation->host.empty()) {
        const TPAQueries queries = GetTPAQueries(activation->query);
        const std::string& command = activation->host;
        // Pause must not activate the window at the end, since that would bring it back in front
        // of the app it was just minimized for.
        if (command == C::APP_PROTOCOL_HOST_PAUSE) {
            LeaveScreenForTPA(queries.tpaId);
            activateApp = false;
        } else if (command == C::APP_PROTOCOL_HOST_RESUME) {
            co_await TakeScreenBack();
        } else if (command == C::APP_PROTOCOL_HOST_REQUEST) {
            activateApp = false;
            const int id = ParseTPAId(queries.tpaId);
            auto readApp = [id] { return LumUtility::ReadTPAInfoById(id); };
            const std::optional<TPAInfo> app = co_await platform::RunOnPool(readApp);
            const std::string appScheme = app ? TrimWhiteSpace(app->deeplinkSchema.value_or("")) : std::string{};
            // Without a stored entry or with a blank scheme there is nothing to notify, so the
            // screen stays as it is.
            if (!LumUtility::IsBlankText(appScheme)) {
                const bool launch = queries.launch;
                auto notify = [appScheme, launch] { return LumUtility::NotifyTPA(appScheme, launch, false); };
                const bool launched = co_await platform::RunOnPool(notify);
                // The screen is given up only after the notification reported success, so a failed
                // start does not leave a minimized player with nothing in its place.
                if (launched) LeaveScreenForTPA(queries.tpaId);
            }
        } else if (command == C::APP_PROTOCOL_HOST_INFO) {
            activateApp = false;
            // Read before the status is cleared, because both branches below save false. The full
            // restore runs only if the other app really held the screen.
            const bool appHeldTheScreen = IsTPATime();
            if (appHeldTheScreen) {
                co_await TakeScreenBack();
            } else {
                SaveTPAStatus(false, std::nullopt);
            }
            APIHelper::SaveTPAVersionAndUpload(ParseTPAId(queries.tpaId), queries.appVersion.value_or(""));
        }
    }
    co_await LaunchWihProtocol(uri);
    if (activateApp) window_->Activate();
}

void App::RestoreMuteStatusAfterReturnFromTouchScreen() {
    // The remembered value is used once: it is cleared right after, so a second call leaves the
    // sound untouched.
    if (const std::optional<bool> muted = MuteValueBeforePopupOpen()) DeviceSound::SetIsMuted(*muted);
    SetMuteValueBeforePopupOpen(std::nullopt);
}

void App::SetExitRequest(std::function<void()> exitRequest) { exitRequest_ = std::move(exitRequest); }

void App::LeaveScreenForTPA(const std::optional<std::string>& tpaId) {
    window_->ExitFullScreenMode();
    window_->Minimize();
    SaveTPAStatus(true, tpaId);
}

platform::Task<void> App::TakeScreenBack() {
    SaveTPAStatus(false, std::nullopt);
    LayoutHelper::HandleInterruptionEnding(true);
    RestoreMuteStatusAfterReturnFromTouchScreen();
    co_await RestoreLum();
    LumUtility::StartCursorVisibilityTimer();
}

platform::Task<void> App::LaunchWihProtocol(std::string uri) {
    // A page already showing means the app is initialized, and a second initialization is skipped.
    if (window_->CurrentPage() != AppPage::None) co_return;
    co_await InitializeLumApp();
    ShowFirstPage(uri);
}

}  // namespace lumora
