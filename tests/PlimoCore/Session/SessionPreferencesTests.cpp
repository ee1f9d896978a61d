/*
 * Checks where a preference lives at each moment: a change is in the session's cache at once, in
 * its row once the main thread has run, and in the store file after a save. The fixture opens a
 * session and makes it current, because the static calls for display scale act on the current
 * session. Cases about lasting values end that session and open another on the same store.
 */
#include <thread>

#include "Platform/Store/ObjectContext.hpp"

#include "PlimoCore/Models/General/Meta.hpp"

#include "tests/PlimoCore/Session/SessionCoreFixture.hpp"

namespace plimo::test {
namespace {

class SessionPreferences : public SessionCoreFixture {
protected:
    SessionPreferences() {
        session = openSession();
        Session::setCurrent(session);
    }

    // Reads the row through the main context and not the cache, so it also sees changes that have
    // not been saved yet. No row gives no value.
    std::optional<std::string> stored(PreferenceKey key) const {
        const auto row = Meta::fetch(key, MetaGroup::Preferences, session->mainMOC().get());
        return row ? std::optional(row->value()) : std::nullopt;
    }

    std::shared_ptr<Session> session;
};

TEST_F(SessionPreferences, SetAndRemoveChangeTheCacheAtOnceAndTheStoreAtTheNextSave) {
    EXPECT_EQ(session->preference(PreferenceKey::terminateWithChanges), std::nullopt);
    session->set("false", PreferenceKey::smartDrag);
    session->set("true", PreferenceKey::terminateWithChanges);
    EXPECT_EQ(session->preference(PreferenceKey::smartDrag), "false");
    EXPECT_EQ(session->preference(PreferenceKey::terminateWithChanges), "true");
    EXPECT_TRUE(session->mainMOC()->hasChanges()) << "nothing is saved here";

    session->removePreference(PreferenceKey::screenshotDetection);
    session->removePreference(PreferenceKey::webLanguageColor);  // never set: nothing happens
    EXPECT_EQ(session->preference(PreferenceKey::screenshotDetection), std::nullopt);
    session->saveMainMOC();
    EXPECT_EQ(stored(PreferenceKey::smartDrag), "false");
    EXPECT_EQ(stored(PreferenceKey::terminateWithChanges), "true");
    EXPECT_EQ(stored(PreferenceKey::screenshotDetection), std::nullopt);

    // The next session writes the removed default again and keeps the rest.
    session->invalidate();
    Session::setCurrent(nullptr);
    const auto next = openSession();
    ASSERT_TRUE(next);
    // Removing deletes only the row. Opening finds no value for this key and writes its default,
    // "true", once more.
    EXPECT_EQ(next->preference(PreferenceKey::screenshotDetection), "true");
    EXPECT_EQ(next->preference(PreferenceKey::smartDrag), "false");
}

TEST_F(SessionPreferences, AnUnsavedChangeIsLostWithTheSession) {
    session->set("false", PreferenceKey::smartDrag);
    // Both owners, the fixture and the current slot, let go without a save or invalidate(), so the
    // default in the store is what the next session reads.
    session.reset();
    Session::setCurrent(nullptr);
    const auto next = openSession();
    EXPECT_EQ(next->preference(PreferenceKey::smartDrag), "true");
}

TEST_F(SessionPreferences, AWorkerReadsAndSetsWithoutTheMainThread) {
    std::optional<std::string> read;
    // The main thread is blocked in join, so a call that waited for it would hang the test here.
    std::thread([&] {
        session->set("auto", PreferenceKey::screenshotImportMethod);
        read = session->preference(PreferenceKey::screenshotImportMethod);
        session->set("ask-later", PreferenceKey::screenshotImportMethod);
        session->removePreference(PreferenceKey::appleLanguageColor);
    }).join();  // the main thread was never asked: the worker did not wait for it
    EXPECT_EQ(read, "auto");
    EXPECT_EQ(stored(PreferenceKey::screenshotImportMethod), "ask") << "the row is written on the main thread";
    drainMainQueue();
    EXPECT_EQ(stored(PreferenceKey::screenshotImportMethod), "ask-later") << "the row ends as the cache is";
}

TEST_F(SessionPreferences, TheDisplayScaleIsClampedAndKeptOnceRead) {
    struct Case {
        const char* stored;
        int scale;
    };
    // Values are held to 1 to 6: "9" becomes 6, while "0" and "-3" become 1. " 4\n" is trimmed and
    // read as 4, but "four" and "4.5" are not whole numbers and fall back to 1.
    const Case cases[] = {{"1", 1}, {"9", 6}, {"0", 1}, {"four", 1}, {" 4\n", 4}, {"-3", 1}, {"4.5", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        session->set(c.stored, PreferenceKey::displayScale);
        // The scale is read once and then kept, so each value needs a new session. With no
        // explicit save, the pass relies on invalidate() to write the pending change to the store.
        session->invalidate();
        session = openSession();
        Session::setCurrent(session);
        EXPECT_EQ(Session::preferredDisplayScale(), c.scale);
        session->set("5", PreferenceKey::displayScale);
        EXPECT_EQ(Session::preferredDisplayScale(), c.scale) << "kept: a direct set does not move it";
    }
    // The setter limits its argument before storing it, so 0 is stored as "1" and 10 as "6".
    // Unlike a direct set, it also moves the kept scale.
    Session::setPreferredDisplayScale(0);
    EXPECT_EQ(session->preference(PreferenceKey::displayScale), "1");
    Session::setPreferredDisplayScale(10);
    EXPECT_EQ(session->preference(PreferenceKey::displayScale), "6");
    EXPECT_EQ(Session::preferredDisplayScale(), 6);

    Session::setCurrent(nullptr);
    EXPECT_EQ(Session::preferredDisplayScale(), 3);
    Session::setPreferredDisplayScale(5);  // nothing without a session
    // The fixture still holds the session after it stops being current, so its unchanged "6" shows
    // that the call wrote nothing.
    EXPECT_EQ(session->preference(PreferenceKey::displayScale), "6");
}

TEST_F(SessionPreferences, TheMainWindowSizeComesFromTheApplicationsProvider) {
    nlohmann::json statistics = {{"smart_drag", true}};
    Session::addMainWindowSize(statistics);
    EXPECT_FALSE(statistics.contains("window_size")) << "no provider";
    Session::setMainWindowSizeProvider([] { return std::optional(std::pair(1440.0, 900.0)); });
    Session::addMainWindowSize(statistics);
    EXPECT_EQ(statistics["window_size"], "1440.0x900.0");
    Session::setMainWindowSizeProvider([] { return std::optional<std::pair<double, double>>(); });
    // A fresh object, since `statistics` already has a size from the step before and could not
    // show that nothing was added.
    nlohmann::json withoutWindow = nlohmann::json::object();
    Session::addMainWindowSize(withoutWindow);
    EXPECT_TRUE(withoutWindow.empty());
    // The provider is shared by the process, so it is taken out again before other tests run. The
    // inspector flag below is put back for the same reason.
    Session::setMainWindowSizeProvider(nullptr);

    EXPECT_FALSE(Session::inspectorHidden());
    Session::setInspectorHidden(true);
    EXPECT_TRUE(Session::inspectorHidden());
    Session::setInspectorHidden(false);
}

}  // namespace
}  // namespace plimo::test
