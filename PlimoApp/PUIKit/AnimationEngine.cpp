/*
 * Runs animations, each stored under its target and key, from a one-shot timer that is renewed
 * while entries remain. add() sets the first value at once and stores the entry, tick() writes one
 * value per frame, and finish() removes the entry and calls its completion. Completions may call
 * back into the engine and change the map, so entries are looked up afresh after one has run.
 */
#include "PlimoApp/PUIKit/AnimationEngine.hpp"

#include <QPointer>
#include <map>
#include <vector>

#include "PlimoApp/PUIKit/UIClock.hpp"

namespace plimo::app {

struct AnimationEngine::Impl {
    struct Running {
        QPointer<QObject> target;
        Setter setter;
        std::unique_ptr<Animation> animation;
        // Tells this entry from a later one under the same key.
        std::uint64_t serial = 0;
    };
    using Key = std::pair<const QObject*, QString>;

    // The raw pointer in the key is only compared; Running::target tells whether the object still
    // lives.
    std::map<Key, Running> running;
    std::uint64_t nextSerial = 1;
    bool tickPending = false;
    const UIClock* tickClock = nullptr;  // the clock the pending tick waits on
    QObject anchor;                      // the context of the engine's frame timers

    void scheduleTick() {
        // A tick pending on a clock that has since been replaced never comes.
        if ((tickPending && tickClock == &UIClock::current()) || running.empty()) {
            return;
        }
        tickPending = true;
        tickClock = &UIClock::current();
        UIClock::current().singleShot(kFrameInterval, &anchor, [this] {
            // Cleared before tick(), which could not schedule the next frame otherwise.
            tickPending = false;
            tick();
        });
    }

    // Takes the entry out first, so that a completion may start the next animation
    // under the same key.
    void finish(std::map<Key, Running>::iterator entry, bool finished) {
        Running done = std::move(entry->second);
        running.erase(entry);
        // The local copy keeps the animation alive while its completion runs. A target that has
        // been destroyed gets no completion.
        if (done.target && done.animation->completion) {
            done.animation->completion(finished);
        }
    }

    void tick() {
        // One time for the whole frame keeps animations that started together in step.
        const double now = UIClock::current().now();
        // A snapshot: an animation added by a completion during this frame waits for the next
        // tick.
        std::vector<std::pair<Key, std::uint64_t>> due;
        for (const auto& [key, entry] : running) {
            due.emplace_back(key, entry.serial);
        }
        for (const auto& [key, serial] : due) {
            const auto entry = running.find(key);
            if (entry == running.end() || entry->second.serial != serial) {
                continue;  // removed or replaced by an earlier completion of this frame
            }
            if (!entry->second.target) {
                running.erase(entry);
                continue;
            }
            bool done = false;
            const QVariant value = entry->second.animation->valueAt(now, done);
            // The end value is in place before the completion hears of it.
            entry->second.setter(value);
            if (done) {
                finish(entry, true);
            }
        }
        scheduleTick();
    }
};

AnimationEngine& AnimationEngine::shared() {
    static AnimationEngine engine;
    return engine;
}

AnimationEngine::AnimationEngine() : impl_(std::make_unique<Impl>()) {}
AnimationEngine::~AnimationEngine() = default;

void AnimationEngine::add(QObject* target, const QString& key, const QByteArray& property,
                          std::unique_ptr<Animation> animation) {
    QPointer<QObject> weak(target);
    add(
        target, key, [weak, property] { return weak ? weak->property(property.constData()) : QVariant(); },
        [weak, property](const QVariant& value) {
            if (weak) {
                weak->setProperty(property.constData(), value);
            }
        },
        std::move(animation));
}

void AnimationEngine::add(QObject* target, const QString& key, Getter getter, Setter setter,
                          std::unique_ptr<Animation> animation) {
    const Impl::Key mapKey{target, key};
    if (const auto old = impl_->running.find(mapKey); old != impl_->running.end()) {
        impl_->finish(old, false);
    }
    const double now = UIClock::current().now();
    // The old animation has been finished by now, so without a start value the new one continues
    // from wherever the old one left the property, say 0.4 in the middle of a fade, without a
    // jump.
    animation->begin(now, getter());
    if (animation->onStart) {
        animation->onStart();
    }
    bool done = false;
    setter(animation->valueAt(now, done));
    // A duration of 0 or less ends here: the value is set, the completion gets true and nothing
    // enters the map.
    if (done) {
        if (animation->completion) {
            animation->completion(true);
        }
        return;
    }
    // A completion run above may have started another animation under the key.
    if (const auto other = impl_->running.find(mapKey); other != impl_->running.end()) {
        impl_->finish(other, false);
    }
    impl_->running.emplace(mapKey, Impl::Running{target, std::move(setter), std::move(animation), impl_->nextSerial++});
    impl_->scheduleTick();
}

// The pointer is good only until the animation ends, is removed or is replaced.
Animation* AnimationEngine::animation(const QObject* target, const QString& key) const {
    const auto entry = impl_->running.find({target, key});
    if (entry == impl_->running.end() || !entry->second.target) {
        return nullptr;
    }
    return entry->second.animation.get();
}

// The property keeps the value of the last frame; the completion gets false.
void AnimationEngine::remove(const QObject* target, const QString& key) {
    if (const auto entry = impl_->running.find({target, key}); entry != impl_->running.end()) {
        impl_->finish(entry, false);
    }
}

// The map sorts by target first, so a target's entries lie together. The search starts anew after
// each finish(), whose completion may have changed the map.
void AnimationEngine::removeAll(const QObject* target) {
    for (auto entry = impl_->running.lower_bound({target, QString()});
         entry != impl_->running.end() && entry->first.first == target;
         entry = impl_->running.lower_bound({target, QString()})) {
        impl_->finish(entry, false);
    }
}

// Includes entries whose target has died but which no tick has dropped yet.
std::size_t AnimationEngine::runningCount() const { return impl_->running.size(); }

}  // namespace plimo::app
