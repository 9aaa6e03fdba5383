/*
 * Plain arithmetic behind the PDF list's movement and width; it keeps no state, so the caller
 * stores the returned position and passes it to the next tick.
 */
#include "UserControls/PdfScrollPlan.h"

#include <cmath>

#include "foundation/LumConstants.h"

namespace lumora::PdfScrollPlan {

namespace {

// The nearest whole number, halves to even.
double RoundedToEven(double value) { return std::nearbyint(value); }

}  // namespace

// With a step of 600 and a scrollable height of 1800, the ticks scroll to 600, 1200, 1800 and 0.
// At 1200 the margin test gives 1889, beyond 1800, so the next position is the exact end; there
// the rest is 0, which leads back to the top.
Step Tick(double position, double step, std::optional<double> scrollableHeight) {
    if (position == 0) return Step{scrollableHeight ? std::optional<double>(0.0) : std::nullopt, step};
    if (scrollableHeight && position <= *scrollableHeight) {
        Step result{position, position + step};
        if (position + step + kEndMargin > *scrollableHeight) {
            const double rest = RoundedToEven(*scrollableHeight - position);
            result.next = rest > 0 ? position + rest : 0;
        }
        return result;
    }
    if (scrollableHeight && position + kEndMargin > *scrollableHeight) {
        // The position lies beyond the end, as after the list shrank: 2100 with step 600 and
        // height 1800 is pulled back to 1800.
        const double previous = position - step;
        const double rest = RoundedToEven(*scrollableHeight - previous);
        position = rest > 0 ? previous + rest : 0;
    }
    return Step{scrollableHeight ? std::optional<double>(position) : std::nullopt, 0};
}

std::chrono::milliseconds FirstInterval(std::chrono::milliseconds sinceStart, std::chrono::milliseconds sinceReset,
                                        std::chrono::milliseconds period) {
    if (period.count() <= 0) return std::chrono::milliseconds{0};
    // With a period of 10 s, a start 23 s ago gives 7 s; a start 29 s ago gives 1 s, which becomes
    // 11 s.
    auto first = period - (sinceStart % period);
    if (first <= std::chrono::milliseconds{2000} || first <= sinceReset) first += period;
    return first - sinceReset;
}

double ListWidth(bool isStretched, double lastPageWidth, double cellWidth) {
    if (isStretched) return cellWidth;
    return lastPageWidth < cellWidth ? lastPageWidth : cellWidth - LumConstants::PDF_WIDTH_TO_NEGATE;
}

}  // namespace lumora::PdfScrollPlan
