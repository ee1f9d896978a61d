/*
 * Drives the shared action coordinator through runs, undos and redos and compares its visible
 * state after them. Scripted actions write into a journal owned by the fixture, which shows what
 * was really called, while state() folds both flags and both menu titles into one string. A
 * failing execute reaches the caller of run(), but a failing undo or redo is swallowed, logged and
 * costs the action its place on the stack. The coordinator, the logger and the current session
 * outlive a single test, so the tests have to put them back.
 */
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Dispatch/DispatchQueue.hpp"

#include "PlimoCore/ActionCoordinator/Action.hpp"
#include "PlimoCore/ActionCoordinator/ActionCoordinator.hpp"
#include "PlimoCore/ActionCoordinator/ActionCoordinatorDelegate.hpp"
#include "PlimoCore/Session/Session.hpp"

#include "tests/support/RecordingDestination.hpp"

namespace plimo {
namespace {

// An action that writes what happens to it into a shared journal, and fails or
// declines on request.
class ScriptedAction : public Action {
public:
    ScriptedAction(std::string name, std::vector<std::string>& journal) : name_(std::move(name)), journal_(journal) {}

    std::string name() const override { return name_; }
    // Throws before writing, so a failed step leaves no journal entry. The returned flag tells the
    // coordinator whether to put the action on its stack.
    bool execute() override {
        if (failExecute) {
            throw std::runtime_error("execute failed");
        }
        journal_.push_back("execute " + name_);
        return record;
    }
    void undo() override {
        if (failUndo) {
            throw std::runtime_error("undo failed");
        }
        journal_.push_back("undo " + name_);
    }
    void redo() override {
        if (failRedo) {
            throw std::runtime_error("redo failed");
        }
        journal_.push_back("redo " + name_);
    }

    // With false the action still runs, but it does not enter the stack and leaves the redo side
    // alone.
    bool record = true;
    bool failExecute = false;
    bool failUndo = false;
    bool failRedo = false;

private:
    std::string name_;
    // A reference, not a copy: the vector has to outlive the actions that the coordinator still
    // holds.
    std::vector<std::string>& journal_;
};

// Gives the same answer, `allow`, to both questions and notes the calls in order. The two "did"
// calls also note the menu title of that moment, which shows whether the cursor had moved yet.
class ScriptedDelegate : public ActionCoordinatorDelegate {
public:
    bool actionCoordinatorShouldUndo(ActionCoordinator& /*coordinator*/, Action& action) override {
        calls.push_back("shouldUndo " + action.name());
        return allow;
    }
    bool actionCoordinatorShouldRedo(ActionCoordinator& /*coordinator*/, Action& action) override {
        calls.push_back("shouldRedo " + action.name());
        return allow;
    }
    void actionCoordinatorDidUndo(ActionCoordinator& coordinator, Action& action) override {
        // The coordinator still describes the state before the undo here.
        calls.push_back("didUndo " + action.name() + " / " + coordinator.undoMenuTitle());
    }
    // As with the undo, the title read here still names the action just redone.
    void actionCoordinatorDidRedo(ActionCoordinator& coordinator, Action& action) override {
        calls.push_back("didRedo " + action.name() + " / " + coordinator.redoMenuTitle());
    }

    bool allow = true;
    std::vector<std::string> calls;
};

class ActionCoordinatorTest : public testing::Test {
protected:
    // The coordinator is one shared instance, so actions or a delegate left by earlier code would
    // otherwise show up in the first state().
    ActionCoordinatorTest() {
        coordinator.clear();
        coordinator.setDelegate(nullptr);
        Logger::addDestination(logs);
    }
    // The body of the destructor runs before the members are destroyed, so the coordinator lets go
    // of its actions while the journal they refer to still exists.
    ~ActionCoordinatorTest() override {
        coordinator.clear();
        coordinator.setDelegate(nullptr);
    }

    std::shared_ptr<ScriptedAction> action(const std::string& name) {
        return std::make_shared<ScriptedAction>(name, journal);
    }
    // Returns the action that the coordinator now holds too, so a test can set a failure flag on
    // it after it was recorded.
    std::shared_ptr<ScriptedAction> run(const std::string& name) {
        auto made = action(name);
        coordinator.run(made);
        return made;
    }
    // canUndo, canRedo and both titles in one line.
    std::string state() const {
        return std::string(coordinator.canUndo() ? "U" : "-") + (coordinator.canRedo() ? "R" : "-") + " | " +
               coordinator.undoMenuTitle() + " | " + coordinator.redoMenuTitle();
    }

    // Declared ahead of `logs`, so it is constructed before the destination is added and destroyed
    // after the other members.
    test::LoggerReset loggerReset;
    std::shared_ptr<test::RecordingDestination> logs = std::make_shared<test::RecordingDestination>();
    ActionCoordinator& coordinator = ActionCoordinator::shared();
    std::vector<std::string> journal;
};

TEST_F(ActionCoordinatorTest, EmptyCoordinatorOnlyLogsItsWarnings) {
    EXPECT_EQ(state(), "-- | Undo | Redo");
    coordinator.undo();
    coordinator.redo();
    EXPECT_EQ(state(), "-- | Undo | Redo");
    EXPECT_EQ(logs->messages(), (std::vector<std::string>{"Attempt to undo but unable", "Attempt to redo but unable"}));
}

TEST_F(ActionCoordinatorTest, StateTableThroughRunsUndosAndRedos) {
    // `what` is "undo", "redo" or "run " with a name; `state` is the line expected right after
    // that step. Steps build on each other, so a row cannot be moved or removed without changing
    // those below it.
    struct Step {
        std::string what;
        std::string state;
    };
    const std::vector<Step> steps = {
        {"run A", "U- | Undo A | Redo"},
        {"run B", "U- | Undo B | Redo"},
        {"run C", "U- | Undo C | Redo"},
        {"undo", "UR | Undo B | Redo C"},
        {"undo", "UR | Undo A | Redo B"},
        {"redo", "UR | Undo B | Redo C"},
        {"undo", "UR | Undo A | Redo B"},
        {"undo", "-R | Undo | Redo A"},  // everything undone: the oldest is
                                         // next to redo
        {"undo", "-R | Undo | Redo A"},  // nothing left to undo: a warning only
        {"redo", "UR | Undo A | Redo B"},
        {"run D", "U- | Undo D | Redo"},  // the undone B and C are gone
        {"undo", "UR | Undo A | Redo D"},
        {"undo", "-R | Undo | Redo A"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what + " -> " + step.state);
        if (step.what == "undo") {
            coordinator.undo();
        } else if (step.what == "redo") {
            coordinator.redo();
        } else {
            // Skips the four characters of "run ", so "run A" runs an action named "A". Any text
            // other than "undo" and "redo" lands here.
            run(step.what.substr(4));
        }
        EXPECT_EQ(state(), step.state);
    }
    // Twelve entries for thirteen steps: the undo with nothing left to undo called no action.
    EXPECT_EQ(journal, (std::vector<std::string>{"execute A", "execute B", "execute C", "undo C", "undo B", "redo B",
                                                 "undo B", "undo A", "redo A", "execute D", "undo D", "undo A"}));
}

TEST_F(ActionCoordinatorTest, RunAfterTwoUndosKeepsTheFirstAndTheNew) {
    run("1");
    run("2");
    run("3");
    coordinator.undo();
    coordinator.undo();
    // The two undos left the cursor on 1, so this run discards 2 and 3 and the stack becomes 1, 4.
    // Two undos then reach the start.
    run("4");
    EXPECT_EQ(state(), "U- | Undo 4 | Redo");
    coordinator.undo();
    coordinator.undo();
    EXPECT_EQ(state(), "-R | Undo | Redo 1");
    coordinator.redo();
    coordinator.redo();
    EXPECT_EQ(state(), "U- | Undo 4 | Redo");  // two actions: 1 then 4
}

TEST_F(ActionCoordinatorTest, UnrecordedActionKeepsTheRedoSide) {
    run("A");
    run("B");
    coordinator.undo();
    auto silent = action("Silent");
    silent->record = false;
    // B is waiting to be redone here. A recorded run would have discarded it.
    coordinator.run(silent);
    EXPECT_EQ(journal.back(), "execute Silent");
    EXPECT_EQ(state(), "UR | Undo A | Redo B");
}

TEST_F(ActionCoordinatorTest, FailedExecuteReachesTheCallerAndRecordsNothing) {
    run("A");
    coordinator.undo();
    auto failing = action("Failing");
    failing->failExecute = true;
    // Undoing A first gives the stack a redo side, so the check below shows that a failed run does
    // not discard it either.
    EXPECT_THROW(coordinator.run(failing), std::runtime_error);
    EXPECT_EQ(state(), "-R | Undo | Redo A");
}

TEST_F(ActionCoordinatorTest, ActionWhoseUndoFailsVanishesAndTheCursorMovesBack) {
    run("A");
    auto broken = run("B");
    run("C");
    coordinator.undo();  // C to the redo side
    broken->failUndo = true;
    // Does not throw, unlike run(). The stack is A, B, C with the cursor on B; B fails and is
    // taken out, the cursor steps back to A, and C becomes the next to redo.
    coordinator.undo();
    EXPECT_EQ(state(), "UR | Undo A | Redo C");
    coordinator.undo();
    EXPECT_EQ(journal.back(), "undo A");
    EXPECT_EQ(state(), "-R | Undo | Redo A");
    EXPECT_EQ(logs->messages().back(), "Dropped action \"B\" after its undo failed: undo failed");
}

TEST_F(ActionCoordinatorTest, ActionWhoseRedoFailsVanishesAndTheCursorStays) {
    run("A");
    auto broken = run("B");
    run("C");
    coordinator.undo();
    coordinator.undo();
    broken->failRedo = true;
    // The stack is A, B, C with the cursor on A. B fails and is taken out, C slides into its place
    // and the cursor stays on A, so the next redo runs C.
    coordinator.redo();
    EXPECT_EQ(state(), "UR | Undo A | Redo C");
    coordinator.redo();
    EXPECT_EQ(state(), "U- | Undo C | Redo");
}

TEST_F(ActionCoordinatorTest, LastRedoFailingLeavesNothingToRedo) {
    run("A");
    auto broken = run("B");
    coordinator.undo();
    broken->failRedo = true;
    // B was the last entry, so once it is taken out nothing follows the cursor and the redo title
    // loses its name.
    coordinator.redo();
    EXPECT_EQ(state(), "U- | Undo A | Redo");
}

TEST_F(ActionCoordinatorTest, RefusingDelegateChangesNothing) {
    auto delegate = std::make_shared<ScriptedDelegate>();
    coordinator.setDelegate(delegate);
    run("A");
    run("B");
    coordinator.undo();
    // Drops what the setup wrote, so that the checks below see the two refused steps alone.
    journal.clear();
    delegate->calls.clear();

    delegate->allow = false;
    coordinator.undo();
    coordinator.redo();
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"shouldUndo A", "shouldRedo B"}));
    EXPECT_EQ(state(), "UR | Undo A | Redo B");
    // Compared as a whole string: the message ends after the colon and space, without the name of
    // the action, and is the same for undo and redo.
    const std::string denied = "Action coordinator delgate denied running action: ";
    EXPECT_EQ(logs->messages(), (std::vector<std::string>{denied, denied}));
}

TEST_F(ActionCoordinatorTest, DelegateIsAskedThenToldBeforeTheCursorMoves) {
    auto delegate = std::make_shared<ScriptedDelegate>();
    coordinator.setDelegate(delegate);
    run("A");
    coordinator.undo();
    coordinator.redo();
    // "didUndo A / Undo A" means that the title still offered A while the delegate was being told.
    // Code that reads the coordinator from these callbacks gets the state before the step.
    EXPECT_EQ(delegate->calls,
              (std::vector<std::string>{"shouldUndo A", "didUndo A / Undo A", "shouldRedo A", "didRedo A / Redo A"}));
}

TEST_F(ActionCoordinatorTest, DelegateIsNotToldOfAFailedUndo) {
    auto delegate = std::make_shared<ScriptedDelegate>();
    coordinator.setDelegate(delegate);
    auto broken = run("A");
    broken->failUndo = true;
    // The delegate agrees, then the undo throws. The "did" call is left out and A is dropped, so
    // both sides end up empty.
    coordinator.undo();
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"shouldUndo A"}));
    EXPECT_EQ(state(), "-- | Undo | Redo");
}

TEST_F(ActionCoordinatorTest, ReleasedDelegateCountsAsAbsent) {
    auto delegate = std::make_shared<ScriptedDelegate>();
    delegate->allow = false;
    coordinator.setDelegate(delegate);
    // Releases the last owner, which the coordinator does not prevent. The delegate would have
    // refused, so the undo and redo in the journal show that nobody was asked.
    delegate.reset();
    EXPECT_EQ(coordinator.delegate(), nullptr);
    run("A");
    coordinator.undo();
    coordinator.redo();
    EXPECT_EQ(journal, (std::vector<std::string>{"execute A", "undo A", "redo A"}));
}

TEST_F(ActionCoordinatorTest, ChangeOrCloseOfTheSessionEmptiesTheStack) {
    // The current session is global, so it is kept here and put back at the end for the tests that
    // follow.
    const auto previous = Session::current();
    const auto first = std::make_shared<Session>("1", std::nullopt);
    const auto second = std::make_shared<Session>("2", std::nullopt);
    Session::setCurrent(first);
    run("A");
    Session::setCurrent(first);  // the same session again: no change
    EXPECT_EQ(state(), "U- | Undo A | Redo");

    Session::setCurrent(second);
    EXPECT_EQ(state(), "-- | Undo | Redo");

    run("B");
    // Moves B to the redo side, so closing the session is shown to empty that side as well.
    coordinator.undo();
    Session::setCurrent(nullptr);
    EXPECT_EQ(state(), "-- | Undo | Redo");
    Session::setCurrent(previous);
}

using ActionCoordinatorConcurrency = ActionCoordinatorTest;

TEST_F(ActionCoordinatorConcurrency, SessionChangeOnAnotherThreadEmptiesTheStackOnTheMainQueue) {
    const auto previous = Session::current();
    run("A");
    // The join makes sure that the session has changed before the next check. The stack is still
    // full then, because the clearing waits on the main queue until drainMainQueue() lets it run.
    std::thread([] { Session::setCurrent(std::make_shared<Session>("3", std::nullopt)); }).join();
    EXPECT_TRUE(coordinator.canUndo());  // the coordinator is touched on the main thread only
    drainMainQueue();
    EXPECT_EQ(state(), "-- | Undo | Redo");
    Session::setCurrent(previous);
}

}  // namespace
}  // namespace plimo
