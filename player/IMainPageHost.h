#pragma once

namespace lumora {

// What the main page's logic asks of the page widget and the window around it. UI thread.
class IMainPageHost {
public:
    virtual ~IMainPageHost() = default;
    // Shows the onboarding page in place of the main page (back when the frame can go back).
    virtual void NavigateToOnboarding() = 0;
    // Asks the platform for location access; the answer is not waited for.
    virtual void RequestLocationAccess() {}
    // Keeps the display on (true) or lets it sleep again (false).
    virtual void SetDisplayRequestActive(bool /*active*/) {}
    virtual void ExitFullScreenMode() {}
    // Whether the display is in landscape orientation (a flipped landscape display is not).
    virtual bool IsLandScapeMode() { return true; }
};

}  // namespace lumora
