/*
 * Animates a view's offset or opacity as a coroutine that ends when the animation does. Each call
 * replaces a running animation of the same value, feeds intermediate values to the view and waits
 * on AnimationAwaiter, which reports whether the animation ran to its end. Where nothing can be
 * animated, because the duration is not positive or the view has no Qt widget or animation owner,
 * the target is set at once.
 */
#include "player/qt/QtTransitionRunner.h"

#include <QPointF>
#include <QVariantAnimation>
#include <coroutine>
#include <memory>

#include "platform/Dispatcher.h"
#include "player/qt/QtViewBase.h"

namespace lumora {

namespace {

// These become the animations' object names, by which NewAnimation finds the one to replace. Being
// different, they let a view move and fade at the same time.
constexpr const char* kOffsetAnimation = "offset";
constexpr const char* kOpacityAnimation = "opacity";

// Suspends until the animation has finished (true) or has been deleted before (false).
class AnimationAwaiter {
public:
    explicit AnimationAwaiter(QVariantAnimation* animation)
        : animation_(animation), outcome_(std::make_shared<Outcome>()) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        auto resumeOnce = [handle, outcome = outcome_](bool finished) {
            // Both signals can arrive for one animation: it finishes, then deletes itself and
            // reports its destruction. Resuming the coroutine a second time would be undefined
            // behaviour, so the first signal wins. The flag is shared because each connection
            // holds its own copy of this lambda.
            if (outcome->resumed) return;
            outcome->resumed = true;
            outcome->finished = finished;
            if (platform::Dispatcher::HasCurrent()) {
                // Posting lets the signal, or the deletion that sent it, complete before the
                // coroutine goes on. Without a dispatcher it continues right inside the signal.
                platform::Dispatcher::Current().Post([handle] { handle.resume(); });
            } else {
                handle.resume();
            }
        };
        QObject::connect(animation_, &QAbstractAnimation::finished, [resumeOnce] { resumeOnce(true); });
        QObject::connect(animation_, &QObject::destroyed, [resumeOnce] { resumeOnce(false); });
        // Started only after both connections are made, so that an early end is not missed. The
        // animation deletes itself when it stops, so animation_ must not be used after this.
        animation_->start(QAbstractAnimation::DeleteWhenStopped);
    }
    bool await_resume() const noexcept { return outcome_->finished; }

private:
    struct Outcome {
        bool resumed = false;
        bool finished = false;
    };
    QVariantAnimation* animation_;
    std::shared_ptr<Outcome> outcome_;
};

// A new animation of one value of the view, replacing the one that runs on it; null when the
// view has no widget to animate.
QVariantAnimation* NewAnimation(QtViewBase* view, const char* value, std::chrono::milliseconds duration,
                                TransitionEasing easing) {
    if (view == nullptr || !view->Widget() || view->AnimationOwner() == nullptr) return nullptr;
    // Deleting the running animation sends destroyed, which wakes its waiting coroutine with
    // false; that one then leaves its old target unset. Deleting null, when none runs, does
    // nothing.
    delete view->AnimationOwner()->findChild<QVariantAnimation*>(value, Qt::FindDirectChildrenOnly);
    auto* animation = new QVariantAnimation(view->AnimationOwner());
    animation->setObjectName(value);
    animation->setDuration(static_cast<int>(duration.count()));
    animation->setEasingCurve(QtTransitionRunner::CurveOf(easing));
    return animation;
}

}  // namespace

QEasingCurve QtTransitionRunner::CurveOf(TransitionEasing easing) {
    // The spline starts at (0, 0); each segment adds two control points and the end point (1, 1),
    // so the curve ends exactly at the target value.
    QEasingCurve curve(QEasingCurve::BezierSpline);
    switch (easing) {
        case TransitionEasing::CircleEaseOut:
            curve.addCubicBezierSegment(QPointF(0.075, 0.82), QPointF(0.165, 1.0), QPointF(1.0, 1.0));
            break;
        case TransitionEasing::CubicEaseOut:
            curve.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1.0, 1.0));
            break;
    }
    return curve;
}

platform::Task<void> QtTransitionRunner::AnimateOffsetAsync(IView& view, double x, double y,
                                                            std::chrono::milliseconds duration,
                                                            TransitionEasing easing) {
    auto* qtView = dynamic_cast<QtViewBase*>(&view);
    QVariantAnimation* animation = duration.count() > 0 ? NewAnimation(qtView, kOffsetAnimation, duration, easing)
                                                        : nullptr;
    if (animation == nullptr) {
        view.SetOffset(x, y);
        co_return;
    }
    // Starts from where the view is now, so an animation that replaces another continues without a
    // jump.
    animation->setStartValue(qtView->Offset());
    animation->setEndValue(QPointF(x, y));
    // The view is captured by reference and must stay alive as long as the animation runs.
    QObject::connect(animation, &QVariantAnimation::valueChanged, [&view](const QVariant& value) {
        const QPointF offset = value.toPointF();
        view.SetOffset(offset.x(), offset.y());
    });
    // Sets the exact target after a full run. After a replacement or deletion the view is left
    // alone, since a newer animation may be moving it.
    if (co_await AnimationAwaiter(animation)) view.SetOffset(x, y);
}

platform::Task<void> QtTransitionRunner::AnimateOpacityAsync(IView& view, double opacity,
                                                             std::chrono::milliseconds duration,
                                                             TransitionEasing easing) {
    auto* qtView = dynamic_cast<QtViewBase*>(&view);
    QVariantAnimation* animation = duration.count() > 0 ? NewAnimation(qtView, kOpacityAnimation, duration, easing)
                                                        : nullptr;
    if (animation == nullptr) {
        view.SetOpacity(opacity);
        co_return;
    }
    // The same steps as for the offset, with a single number: fading from 0.4 to 1 starts at the
    // current 0.4 and not at 0.
    animation->setStartValue(view.Opacity());
    animation->setEndValue(opacity);
    QObject::connect(animation, &QVariantAnimation::valueChanged,
                     [&view](const QVariant& value) { view.SetOpacity(value.toDouble()); });
    // As with the offset, only a finished fade sets its target; a replaced one must not overwrite
    // the newer fade.
    if (co_await AnimationAwaiter(animation)) view.SetOpacity(opacity);
}

}  // namespace lumora
