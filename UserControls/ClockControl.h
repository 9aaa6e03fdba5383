#pragma once

#include <memory>

#include "UserControls/ItemRenderer.h"
#include "platform/DispatcherTimer.h"

namespace lumora {

class ClockFace;

// The clock widget: an analog clock on server time (the device's local time plus the stored server
// offset), its hands set every second from the creation on, so that a new minute shows within a
// second. Stretched to its region or kept round and centred.
class ClockControl final : public ItemRenderer {
public:
    ClockControl();

    platform::Task<void> LoadAsync() override { co_return; }

    bool IsStretched() const { return isStretched_; }
    // Degrees clockwise from twelve.
    double HourHandAngle() const;
    double MinuteHandAngle() const;

    // The angles at a time of day: minute × 6, and minute × 0.5 + hour × 30.
    static double HourAngleAt(int hour, int minute) { return minute * 0.5 + hour * 30.0; }
    static double MinuteAngleAt(int minute) { return minute * 6.0; }

protected:
    void ApplyParameters(const RendererParameters& parameters) override;
    void Loaded() override;
    void Unloaded() override;

private:
    ClockFace* Face() const;
    void SetHands();

    bool isStretched_ = false;
    std::unique_ptr<platform::DispatcherTimer> timer_;
};

}  // namespace lumora
