// Runs animations of object properties, keyed by (object, key). At most one
// animation runs per key and object: a new one replaces the running one, whose
// completion then runs with finished = false. The engine ticks about sixty times
// a second from the UI clock while anything runs, sets each animated value
// through its setter, and holds the end value when an animation ends.
//
// GUI thread only; starts and completions run on it. An animation whose object
// is destroyed is dropped without its completion.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

#include "PlimoApp/PUIKit/Animation.hpp"

namespace plimo::app {

class AnimationEngine {
public:
    using Getter = std::function<QVariant()>;
    using Setter = std::function<void(const QVariant&)>;

    static constexpr double kFrameInterval = 1.0 / 60;
    // Fades where a screen names no duration of its own.
    static constexpr double kDefaultFadeDuration = 0.25;

    static AnimationEngine& shared();

    AnimationEngine();
    ~AnimationEngine();
    AnimationEngine(const AnimationEngine&) = delete;
    AnimationEngine& operator=(const AnimationEngine&) = delete;

    // Runs `animation` on the Qt property `property` of `target` under `key`. The
    // first value is set at once; an animation of duration 0 or less ends here, its
    // completion included.
    void add(QObject* target, const QString& key, const QByteArray& property, std::unique_ptr<Animation> animation);
    // The same with a getter and setter of the animated value.
    void add(QObject* target, const QString& key, Getter getter, Setter setter, std::unique_ptr<Animation> animation);

    // The running animation of `target` under `key`, or null.
    Animation* animation(const QObject* target, const QString& key) const;
    bool has(const QObject* target, const QString& key) const { return animation(target, key) != nullptr; }
    // Stops the animation under `key` where it stands; its completion runs with false.
    void remove(const QObject* target, const QString& key);
    // Stops every animation of `target` the same way.
    void removeAll(const QObject* target);
    std::size_t runningCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace plimo::app
