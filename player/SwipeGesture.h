#pragma once

namespace lumora {

// What a finished swipe over a page asks for.
enum class SwipeAction { None, ShowSettings, ExitApplication };

// The swipe's whole translation in view pixels (y grows downwards): leftward with a small vertical
// drift (-100 < y < 0 or 0 < y < 70) shows the settings; more than 200 downwards exits.
SwipeAction DecideSwipe(double x, double y);

}  // namespace lumora
