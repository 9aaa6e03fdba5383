/*
 * Starts report uploads on demand and shows their progress or outcome as toasts.
 * UploadCustomerReport makes the upload calls itself, while ForceLogUpload checks its conditions
 * first and then hands over to ReportingHelper.
 */
#include "records/LumUtilityReporting.h"

#include "foundation/LumConstants.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/LumUtilityUi.h"
#include "records/ReportUploads.h"
#include "records/ReportingHelper.h"
#include "server/HttpHelper.h"

namespace lumora::LumUtility {

namespace {

void Toast(const char* text) { ShowToast(LumConstants::APP_NAME, text); }

}  // namespace

void UploadCustomerReport() {
    Toast("Uploading previous customer reports...");
    // The uploads run one after another on the calling thread, so an exception from one skips
    // those that follow.
    APIHelper::UploadDeviceError();
    APIHelper::UploadDataCollection();
    APIHelper::UploadDeviceSnapshots();
    APIHelper::UploadDeviceLog();
    APIHelper::UploadPanelStatus();
    APIHelper::UploadPlayBackMedia();
    APIHelper::UploadTPAPlayBackMedia();
    APIHelper::UploadContentPlayBackError();
    Toast("Previous customer reports uploading completed...");
}

void ForceLogUpload() {
    try {
        // The order of the checks picks the toast: a device without a token is told just that,
        // whatever its other states.
        if (GetAuthToken().empty()) {
            Toast("App not authenticated yet.");
        } else if (!IsDeviceActive()) {
            Toast("App is inactive.");
        } else if (HttpHelper::IsConnected()) {
            ReportingHelper::ProcessReportings(true);
            Toast("Log uploading Initialized.");
        } else {
            Toast("Server not connected.");
        }
    } catch (const std::exception&) {
        Toast("Some error occurred in upload.");
    }
}

}  // namespace lumora::LumUtility
