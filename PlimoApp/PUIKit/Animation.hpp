// One animation of a value from a start to an end, run by the AnimationEngine.
// Subclasses give the shape of one pass (BasicAnimation: a timing curve over a
// duration; SpringAnimation: a damped oscillator). The value held at the end is the
// end value, or the start value for an animation that reverses.
//
// GUI thread only. The engine calls onStart when it takes the animation on and the
// completion exactly once: finished true when the animation ran to its end, false
// when it was removed or replaced first.
#pragma once

#include <QVariant>
#include <functional>
#include <optional>

namespace plimo::app {

class Animation {
public:
    using Completion = std::function<void(bool finished)>;

    // No `from`: the engine starts from the property's current value.
    Animation(std::optional<QVariant> from, QVariant to) : from_(std::move(from)), to_(std::move(to)) {}
    virtual ~Animation() = default;
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    // Plays one pass forward, then the same pass backward, and holds the start value.
    void setAutoreverses(bool autoreverses) { autoreverses_ = autoreverses; }
    bool autoreverses() const { return autoreverses_; }

    std::function<void()> onStart;
    Completion completion;

    const QVariant& to() const { return to_; }
    // The start value; the current value once the engine has begun the animation.
    const std::optional<QVariant>& from() const { return from_; }

    // Seconds of one pass; 0 or less sets the end value at once.
    virtual double duration() const = 0;

protected:
    // The progress (0 at the start, 1 at the end; may overshoot) `elapsed` seconds
    // into a pass, 0 <= elapsed < duration().
    virtual double progressAt(double elapsed) const = 0;
    // Told every progress of the forward pass.
    virtual void didProgress(double /*progress*/) {}

private:
    friend class AnimationEngine;
    void begin(double now, const QVariant& current);
    // The value at `now`; `done` set once the animation has run to its end.
    QVariant valueAt(double now, bool& done);

    std::optional<QVariant> from_;
    QVariant to_;
    bool autoreverses_ = false;
    double start_ = 0;
};

}  // namespace plimo::app
