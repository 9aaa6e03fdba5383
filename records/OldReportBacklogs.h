#pragma once

namespace lumora::APIHelper {

// Starts, on the pool, the one-time upload of the report files that earlier versions kept in folders
// of the local folder; each backlog is sent once and then deleted, whether or not the server took it.
void CleanOldReporting();

}  // namespace lumora::APIHelper
