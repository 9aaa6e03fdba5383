#pragma once

// The two reporting starters of the technician and of a customer change. Blocking: call them from
// the pool.
namespace lumora::LumUtility {

// Sends every report kind before the device moves to another customer, between two toasts. Failures
// reach the caller (without the second toast).
void UploadCustomerReport();

// The log-upload button: starts a forced reporting pass when the device is authenticated, active
// and its server answers; one toast tells which.
void ForceLogUpload();

}  // namespace lumora::LumUtility
