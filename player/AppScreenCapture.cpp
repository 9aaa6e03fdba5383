/*
 * Answers a request for a picture of the current screen, either by uploading one or by reporting
 * why it cannot. HandleCurrentScreenCapture looks for a reason to refuse, and only without one
 * does ReportCurrentScreenCapture grab, save and upload the picture. The request id travels with
 * both outcomes, so the answer can be matched to its request.
 */
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "control/LumUtilityTPA.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityDisplay.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityTime.h"
#include "player/App.h"
#include "player/ScreenshotFiles.h"
#include "records/ReportUploads.h"

namespace lumora {
namespace {

using C = LumConstants;

// Carries the code and the readable reason to the error report; an empty optional of this type
// means the capture may go ahead.
struct Refusal {
    std::string code;
    std::string reason;
};

std::string ThirdPartyAppRefusalReason(const std::optional<TPAInfo>& app) {
    const std::string name = app ? app->tpappName.value_or("") : std::string{};
    // With the name "Menu" this gives "Cannot upload image as third party app, Menu, is playing";
    // without an entry or a name the commas are left out as well.
    return "Cannot upload image as third party app" + (name.empty() ? std::string{} : ", " + name + ",") + " is playing";
}

}  // namespace

std::shared_ptr<const ScreenPicture> App::GrabScreen() {
    App* app = Current();
    std::shared_ptr<const ScreenPicture> picture = app ? app->Window().GrabScreen() : nullptr;
    // Covers both a missing app and a window that returned no picture, so callers never receive
    // null.
    if (!picture) throw std::runtime_error("there is no window to take a screenshot of");
    return picture;
}

platform::Task<bool> App::HandleCurrentScreenCapture(std::string uniqueRequestId) {
    std::optional<Refusal> refusal;
    // The order decides which reason is reported: an advertisement wins over a third party app,
    // and the display is queried only when neither is playing.
    if (IsAdTime()) {
        refusal = Refusal{"AD_PLAYING", "Cannot upload image as advertisement app is playing"};
    } else if (IsTPATime()) {
        const int id = ParseTPAId(ThirdPartyAppId());
        auto readApp = [id] { return LumUtility::ReadTPAInfoById(id); };
        const std::optional<TPAInfo> app = co_await platform::RunOnPool(readApp);
        refusal = Refusal{"TPA_PLAYING", ThirdPartyAppRefusalReason(app)};
    } else {
        auto isDisplayConnected = [] { return LumUtility::IsOutputDisplayConnected(); };
        const bool connected = co_await platform::RunOnPool(isDisplayConnected);
        if (!connected) refusal = Refusal{"HDMI_NOT_CONNECTED", "Cannot upload image as HDMI is not connected"};
    }
    if (!refusal) {
        const bool sent = co_await ReportCurrentScreenCapture(uniqueRequestId);
        co_return sent;
    }
    // The references stay valid because the pool call is awaited before this frame ends.
    auto report = [&uniqueRequestId, &refusal] {
        APIHelper::ReportDeviceSnapshotCurrentError(uniqueRequestId, refusal->code, refusal->reason);
    };
    co_await platform::RunOnPool(report);
    co_return false;
}

platform::Task<bool> App::ReportCurrentScreenCapture(std::string uniqueRequestId) {
    // One stamp serves as both file name and upload time, so the two cannot differ.
    const std::int64_t stamp = LumUtility::GetCurrentUnixTimeStamp();
    const std::string fileName = std::to_string(stamp) + ".png";
    // Grabbed before the pool call, so only saving and uploading run there. A missing window
    // throws to the caller and nothing is written.
    const std::shared_ptr<const ScreenPicture> picture = GrabScreen();
    auto saveAndUpload = [&] {
        ScreenshotFiles::Save(*picture, C::SCREEN_CAPTURE_CURRENT_FOLDER_NAME, fileName);
        return APIHelper::UploadDeviceSnapshotCurrent(uniqueRequestId, stamp, fileName);
    };
    co_return co_await platform::RunOnPool(saveAndUpload);
}

}  // namespace lumora
