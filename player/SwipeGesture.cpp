/*
 * Maps a finished swipe's translation to an action by fixed limits, testing the settings swipe
 * first.
 */
#include "player/SwipeGesture.h"

namespace lumora {

SwipeAction DecideSwipe(double x, double y) {
    if (x < 0 && ((y > -100 && y < 0) || (y > 0 && y < 70))) return SwipeAction::ShowSettings;
    if (y > 200) return SwipeAction::ExitApplication;
    return SwipeAction::None;
}

}  // namespace lumora
