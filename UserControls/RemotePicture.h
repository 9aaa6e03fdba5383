#pragma once

#include <QPointer>
#include <string>

#include "UserControls/PictureView.h"

namespace lumora::RemotePicture {

// Whether the address is an http or https one, the only pictures the feeds show.
bool IsWebAddress(const std::string& address);

// Fetches the picture at the web address on the pool and shows it in the view, if the view is still
// there; a failed fetch or an undecodable picture is logged and leaves the view empty. UI thread.
void ShowIn(QPointer<PictureView> view, const std::string& address);

}  // namespace lumora::RemotePicture
