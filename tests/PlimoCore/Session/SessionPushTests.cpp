/*
 * Saves come first in push(): the handler, when one is set, runs only after the main context has
 * no changes left. A second part checks that observers of the current session hear only real
 * switches, and only while their token lives.
 */
#include <vector>

#include <gtest/gtest.h>

#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Session/Session.hpp"

#include "tests/support/SessionFixture.hpp"

namespace plimo {
namespace {

class SessionPush : public test::SessionFixture {};

TEST_F(SessionPush, SavesTheMainContextThenCallsTheHandler) {
    std::vector<bool> savedWhenCalled;
    session->setPushHandler([&](Session& pushed) {
        EXPECT_EQ(&pushed, session.get());
        // Sampled inside the handler, so a save that ran after the call would record false here.
        savedWhenCalled.push_back(!main().hasChanges());
    });
    insert(main(), "Asset", {{"id", Value("A1")}, {"scopeID", Value("S1")}});
    session->push();
    EXPECT_EQ(savedWhenCalled, std::vector<bool>{true});
}

TEST_F(SessionPush, WithoutHandlerOnlySaves) {
    insert(main(), "Asset", {{"id", Value("A1")}, {"scopeID", Value("S1")}});
    session->push();
    EXPECT_FALSE(main().hasChanges());
}

TEST_F(SessionPush, ObserversHearEveryChangeOfTheOpenSession) {
    std::vector<std::shared_ptr<Session>> seen;
    {
        // Registering does not report the session that is already current, so the first entry in
        // `seen` comes from the switch to nullptr.
        const ObservationToken token =
            Session::observeCurrent([&](const std::shared_ptr<Session>& now) { seen.push_back(now); });
        Session::setCurrent(session);  // already open: no change
        Session::setCurrent(nullptr);
        Session::setCurrent(session);
    }
    Session::setCurrent(nullptr);  // the token is gone
    Session::setCurrent(session);
    EXPECT_EQ(seen, (std::vector<std::shared_ptr<Session>>{nullptr, session}));
}

}  // namespace
}  // namespace plimo
