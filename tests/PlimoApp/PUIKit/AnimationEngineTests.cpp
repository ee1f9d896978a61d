/*
 * Drives the shared animation engine with a test clock and checks the values it writes and the
 * callbacks it makes. Animations are registered for an object and a key, with a getter for the
 * current value and a setter for each new one. The fixture turns completions into strings, so
 * tests can compare how and in which order animations ended. Time passes only through the clock,
 * which makes every result repeatable.
 */
#include <QObject>
#include <vector>

#include <gtest/gtest.h>

#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/BasicAnimation.hpp"
#include "PlimoApp/PUIKit/SpringAnimation.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

using testing::testClock;

// Being a QObject lets its destruction be noticed, which the last test relies on.
struct Target : QObject {
    double value = 0;
};

class AnimationEngineTest : public ::testing::Test {
protected:
    Target target;
    // googletest builds a new fixture for each test, but this engine is one shared object, so an
    // animation left running would carry over into the next test.
    AnimationEngine& engine = AnimationEngine::shared();
    std::vector<std::string> events;

    // The getter and setter hold a plain pointer, so neither may be called once the target is
    // destroyed.
    void add(Target* on, const QString& key, std::unique_ptr<Animation> animation) {
        engine.add(
            on, key, [on] { return QVariant(on->value); }, [on](const QVariant& v) { on->value = v.toDouble(); },
            std::move(animation));
    }

    // No start value is given, so the animation begins at whatever the getter returns. The
    // completion's flag becomes " finished" for a full run and " cut" for one that was replaced.
    std::unique_ptr<BasicAnimation> basic(double to, double duration, const std::string& name) {
        auto animation = std::make_unique<BasicAnimation>(std::nullopt, to, duration);
        animation->completion = [this, name](bool finished) {
            events.push_back(name + (finished ? " finished" : " cut"));
        };
        return animation;
    }
};

TEST_F(AnimationEngineTest, ReplacedAnimationEndsUnfinishedAndTheNewOneHoldsItsEnd) {
    add(&target, "k", basic(10, 1, "first"));
    testClock().advanceInSteps(0.5, AnimationEngine::kFrameInterval);
    EXPECT_GT(target.value, 0);
    EXPECT_LT(target.value, 10);
    const double reached = target.value;
    add(&target, "k", basic(0, 0.5, "second"));
    // The clock has not moved since the second add, so the first completion must have run inside
    // that call.
    EXPECT_EQ(events, (std::vector<std::string>{"first cut"}));
    EXPECT_DOUBLE_EQ(target.value, reached);  // starts where the first stood
    testClock().advanceInSteps(1, AnimationEngine::kFrameInterval);
    EXPECT_EQ(events, (std::vector<std::string>{"first cut", "second finished"}));
    EXPECT_DOUBLE_EQ(target.value, 0);
    // A finished animation leaves the engine, yet its end value stays on the target.
    EXPECT_FALSE(engine.has(&target, "k"));
}

// The clock is not advanced here: the value and the completion must both arrive within add.
TEST_F(AnimationEngineTest, DurationZeroSetsAtOnceAndCompletes) {
    add(&target, "k", basic(7, 0, "now"));
    EXPECT_DOUBLE_EQ(target.value, 7);
    EXPECT_EQ(events, (std::vector<std::string>{"now finished"}));
    EXPECT_EQ(engine.runningCount(), 0u);
}

// An eased curve lags behind linear time early on, meets it at half and is ahead near the end.
TEST_F(AnimationEngineTest, EaseInOutIsSlowAtBothEnds) {
    EXPECT_LT(timingProgress(TimingCurve::easeInEaseOut, 0.1), 0.1);
    EXPECT_NEAR(timingProgress(TimingCurve::easeInEaseOut, 0.5), 0.5, 1e-6);
    EXPECT_GT(timingProgress(TimingCurve::easeInEaseOut, 0.9), 0.9);
}

TEST_F(AnimationEngineTest, AutoreverseEndsAtTheStart) {
    auto animation = std::make_unique<BasicAnimation>(0.0, 10.0, 0.2);
    animation->setAutoreverses(true);
    // The value ends where it began, so only the highest value seen by the setter proves that the
    // animation moved. There and back takes 2 * 0.2 = 0.4 seconds, within the 0.5 given; the bound
    // is 9 since a frame need not fall exactly on the turn.
    double peak = 0;
    engine.add(
        &target, "k", [this] { return QVariant(target.value); },
        [this, &peak](const QVariant& v) {
            target.value = v.toDouble();
            peak = std::max(peak, target.value);
        },
        std::move(animation));
    testClock().advanceInSteps(0.5, AnimationEngine::kFrameInterval);
    EXPECT_GT(peak, 9);
    EXPECT_DOUBLE_EQ(target.value, 0);
}

TEST_F(AnimationEngineTest, SpringReachesItsTargetThenOvershootsAndSettles) {
    auto spring = std::make_unique<SpringAnimation>(0.0, 100.0);  // speed 12, bounciness 4
    // The -1 marks a callback that has not run; the ASSERTs against start catch it.
    double reachedAt = -1;
    double completedAt = -1;
    double peak = 0;
    spring->onReachedTarget = [&] { reachedAt = testClock().now(); };
    spring->completion = [&](bool finished) {
        EXPECT_TRUE(finished);
        completedAt = testClock().now();
    };
    const double start = testClock().now();
    engine.add(
        &target, "spring", [this] { return QVariant(target.value); },
        [this, &peak](const QVariant& v) {
            target.value = v.toDouble();
            peak = std::max(peak, target.value);
        },
        std::move(spring));
    testClock().advanceInSteps(5, AnimationEngine::kFrameInterval);
    ASSERT_GE(reachedAt, start);
    ASSERT_GE(completedAt, start);
    EXPECT_LT(reachedAt, completedAt);
    EXPECT_GT(peak, 102);  // a bouncy spring swings past its end
    // The end must be exactly 100, not merely the close value at which the swinging dies down.
    EXPECT_DOUBLE_EQ(target.value, 100);
}

TEST_F(AnimationEngineTest, DestroyedTargetIsDroppedWithoutCompletion) {
    auto owned = std::make_unique<Target>();
    add(owned.get(), "k", basic(1, 1, "gone"));
    owned.reset();
    // Two seconds is past the animation's one-second duration, so a completion that was still
    // pending would have shown up by now.
    testClock().advanceInSteps(2, AnimationEngine::kFrameInterval);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(engine.runningCount(), 0u);
}

}  // namespace
}  // namespace plimo::app
