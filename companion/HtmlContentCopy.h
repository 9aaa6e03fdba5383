#pragma once

#include "companion/CompanionActions.h"

namespace lumora::companion {

// The folder of web pages the player handed over ("HtmlContentSourcePath", inside the Documents
// folder) becomes a folder of the local folder ("HtmlContentDestinationPath"), built aside and
// swapped in whole. It replaces only an earlier copy: an entry of the local folder of another kind
// under that name (the player's own folders) is kept and the copy refused.
ActionResult CopyHtmlContentToLocal();

}  // namespace lumora::companion
