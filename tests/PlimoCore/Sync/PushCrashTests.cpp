// A client that dies while it pushes loses nothing it committed: its store opens
// whole, every element it holds as sent matches the service, and the next push
// sends exactly the elements whose answers it never stored, which the service
// takes as repeats, so both sides end equal.
//
// The child is this test program started again. It keeps editing the draft and
// pushing, round after round, and the parent stops it at random moments of that
// work: stopped (SIGSTOP), a copy of its store files is what a kill at that
// moment would leave on disk, so one child gives many kill points without a
// process start each; the last point of every child is a real SIGKILL.
#include <cstdio>
#include <set>
#include <thread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Sync/KitSyncOperation.hpp"
#include "PlimoCore/Sync/PullTask.hpp"
#include "PlimoCore/Sync/PushTask.hpp"
#include "tests/support/KillableChild.hpp"
#include "tests/support/SyncFixture.hpp"

namespace plimo {
namespace {

using namespace std::chrono_literals;
using test::CloudStandIn;
using test::KillableChild;

constexpr const char* kChildTest = "PushCrashChild.Pushes";
constexpr int kChildren = 4;
constexpr int kStopsPerChild = 24;  // and one kill: 100 points in all

Task::Status runOn(const std::shared_ptr<Session>& session, const std::shared_ptr<Task>& task) {
    session->syncQueue()->addOperation(task);
    session->syncQueue()->waitUntilAllOperationsAreFinished(60s);
    session->backgroundMOC()->performAndWait([] {});
    return task->state();
}

// Only in the child: syncs the draft, says so, then edits and pushes ("rounds":
// until killed; "once": one round).
TEST(PushCrashChild, Pushes) {
    const std::optional<std::string> role = KillableChild::role();
    if (!role) {
        GTEST_SKIP() << "runs only as the child of PushCrash";
    }
    const std::shared_ptr<Session> session = test::SyncFixture::childSession();
    const std::string kitID = KillableChild::variable("KIT");
    (void)runOn(session, PullTask::make(session));
    (void)runOn(session, std::make_shared<KitSyncOperation>(KitSyncOperation::VersionRef{kitID, 0}, session));
    KillableChild::markStarted();
    ObjectContext& background = *session->backgroundMOC();
    std::vector<std::string> added;
    for (int round = 0;; ++round) {
        background.performAndWait([&] {
            const std::shared_ptr<Section> section = KitVersion::fetch(kitID, 0, &background)->firstActiveSection();
            if (!added.empty()) {
                const auto earlier = Item::fetch(added[static_cast<std::size_t>(round) % added.size()], 0, &background);
                earlier->setContent("Edited in round " + std::to_string(round));
                earlier->markModified();
            }
            for (int i = 0; i < 3; ++i) {
                added.push_back(
                    Item::heading("Round " + std::to_string(round) + " heading " + std::to_string(i), *section)->id());
            }
            if (round % 3 == 0) {
                section->setName("Section of round " + std::to_string(round));
                section->markModified();
            }
            session->saveBackgroundMOC();
        });
        (void)runOn(session, PushTask::make(session));
        if (*role == "once") {
            std::_Exit(0);
        }
    }
}

class PushCrash : public test::SyncFixture {
protected:
    // One row of the draft as a store holds it.
    struct Row {
        std::optional<std::string> text;  // an item's content, a section's name
        bool pending = false;
    };
    struct Draft {
        std::map<std::string, Row> items;
        std::map<std::string, Row> sections;

        std::set<std::string> pending(const std::map<std::string, Row>& rows) const {
            std::set<std::string> ids;
            for (const auto& [id, row] : rows) {
                if (row.pending) {
                    ids.insert(id);
                }
            }
            return ids;
        }
    };

    // A client restarted over the store at `path`, signing with the parent's token.
    struct Restarted {
        Restarted(const std::filesystem::path& path, const std::string& accountID, const AccessToken& token)
            : stack(ManagedObjectContext::make(path, ManagedObjectContext::StoreType::sqlite, currentModel())),
              session(std::make_shared<Session>(accountID, std::nullopt, stack)) {
            session->setAccessToken(token);
        }
        ~Restarted() {
            session->syncQueue()->cancelAllOperations();
            session->syncQueue()->waitUntilAllOperationsAreFinished(30s);
            stack->backgroundContext()->performAndWait([] {});
        }
        std::shared_ptr<ManagedObjectContext> stack;
        std::shared_ptr<Session> session;
    };

    void SetUp() override {
        ASSERT_TRUE(run(PullTask::make(session)).isCompleted());
        ASSERT_TRUE(run(std::make_shared<KitSyncOperation>(KitSyncOperation::VersionRef{demo.iconsKitID, 0}, session))
                        .isCompleted());
        // The child signs in on its own, so the requests of the two tell apart.
        const std::shared_ptr<Session> other = cloudFixture.login(email);
        ASSERT_TRUE(other);
        childToken = *other->accessToken();
        variables = childVariables(folder / "child.sqlite", childToken);
        variables["KIT"] = demo.iconsKitID;
    }

    static Draft read(Session& client, const std::string& kitID) {
        Draft draft;
        ObjectContext& context = *client.backgroundMOC();
        context.performAndWait([&] {
            const Predicate inDraft = equal("kitID", Value(kitID)) && equal("versionNumber", Value(std::int64_t{0}));
            for (const auto& item : Item::query(inDraft, {}, 0, &context)) {
                draft.items[item->id()] = {item->content(), item->hasUpdates()};
            }
            for (const auto& object : context.fetch(FetchRequest(std::string(Section::entityName), inDraft))) {
                if (const auto* section = dynamic_cast<const Section*>(object.get())) {
                    draft.sections[section->id()] = {section->name(), section->hasUpdates()};
                }
            }
        });
        return draft;
    }

    // The service's copy of an item's content and a section's name.
    std::optional<std::string> serverItemText(const std::string& id) {
        const nlohmann::json body = data().itemBody(demo.iconsKitID, 0, id);
        if (!body.is_object()) {
            return "(missing)";
        }
        const nlohmann::json content = body.value("data", nlohmann::json::object()).value("content", nlohmann::json());
        return content.is_string() ? std::optional(content.get<std::string>()) : std::nullopt;
    }
    std::optional<std::string> serverSectionName(const std::string& id) {
        const nlohmann::json body = data().sectionJSON(demo.iconsKitID, 0, id);
        return body.is_object() && body.contains("name") && body["name"].is_string()
                   ? std::optional(body["name"].get<std::string>())
                   : std::optional<std::string>("(missing)");
    }

    // Every element the store holds as sent matches the service (with `all`: every
    // element, and the service holds no item the store lacks).
    void expectMatchesService(const Draft& draft, bool all) {
        for (const auto& [id, row] : draft.items) {
            if (all || !row.pending) {
                EXPECT_EQ(serverItemText(id), row.text) << "item " << id << (row.pending ? " (pending)" : "");
            }
        }
        for (const auto& [id, row] : draft.sections) {
            if (all || !row.pending) {
                EXPECT_EQ(serverSectionName(id), row.text) << "section " << id;
            }
        }
        if (all) {
            EXPECT_EQ(data().itemIDs(demo.iconsKitID, 0).size(), draft.items.size());
        }
    }

    // The ids that the pushes signed with `token` sent on `path` under `key`, each
    // once; a repeat within the push fails the test.
    std::set<std::string> sentBy(const AccessToken& token, const std::string& path, const std::string& key) {
        std::set<std::string> ids;
        for (const auto& request : cloud().requests("POST", path)) {
            const auto authorization = request.headers.find("authorization");
            if (authorization == request.headers.end() ||
                authorization->second.find("oauth_token=\"" + token.token + "\"") == std::string::npos ||
                !request.json) {
                continue;
            }
            for (const auto& element : (*request.json)[key]) {
                EXPECT_TRUE(ids.insert(element.value("uuid", "")).second) << "sent twice: " << element.dump();
            }
        }
        return ids;
    }

    // The store a killed client left at `path`: whole, without a doubled row; what
    // it holds as sent is on the service; the next push sends exactly the rest and
    // leaves both sides equal. Counts the points that left elements unconfirmed.
    void checkAfterKill(const std::filesystem::path& path) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        sqlite3_stmt* statement = nullptr;
        std::string integrity;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            integrity = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
        sqlite3_close_v2(db);
        ASSERT_EQ(integrity, "ok");

        const Restarted client(path, std::to_string(userID), *session->accessToken());
        const Draft before = read(*client.session, demo.iconsKitID);
        expectMatchesService(before, false);
        unconfirmed += before.pending(before.items).empty() && before.pending(before.sections).empty() ? 0 : 1;
        ASSERT_TRUE(runOn(client.session, PushTask::make(client.session)).isCompleted());
        EXPECT_EQ(sentBy(*session->accessToken(), "/v4/sync/items", "items"), before.pending(before.items));
        EXPECT_EQ(sentBy(*session->accessToken(), "/v4/sync/sections", "sections"), before.pending(before.sections));
        const Draft after = read(*client.session, demo.iconsKitID);
        EXPECT_TRUE(after.pending(after.items).empty());
        EXPECT_TRUE(after.pending(after.sections).empty());
        expectMatchesService(after, true);
        cloud().clearRecord();
    }

    AccessToken childToken;
    std::map<std::string, std::string> variables;
    int unconfirmed = 0;
};

TEST_F(PushCrash, KilledAtRandomPointsOfItsPushesNothingCommittedIsLostAndTheNextPushSendsTheRest) {
    KillableChild children("pushcrash");
    std::minstd_rand random(20261214);
    const auto moment = [&] { return std::chrono::milliseconds(10 + random() % 240); };
    int points = 0;
    for (int each = 0; each < kChildren; ++each) {
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::filesystem::remove((folder / "child.sqlite").string() + suffix);
        }
        cloud().clearRecord();
        const pid_t child = children.start(kChildTest, "rounds", variables);
        ASSERT_GT(child, 0);
        test::ChildReaper reaper{child};
        for (int stop = 0; stop < kStopsPerChild; ++stop, ++points) {
            SCOPED_TRACE("point " + std::to_string(points));
            std::this_thread::sleep_for(moment());
            int status = 0;
            ASSERT_TRUE(KillableChild::stop(child, &status))
                << "the child ended by itself (" << KillableChild::describeEnd(status) << ")";
            const std::filesystem::path copy =
                KillableChild::copyStore(folder / "child.sqlite", folder / "stopped.sqlite");
            checkAfterKill(copy);
            if (HasFatalFailure()) {
                return;
            }
            KillableChild::resume(child);
        }
        SCOPED_TRACE("point " + std::to_string(points++));
        reaper.child = -1;
        ASSERT_TRUE(KillableChild::kill(child, moment())) << "the child ended by itself";
        checkAfterKill(folder / "child.sqlite");
    }
    std::printf("%d of %d points left elements unconfirmed\n", unconfirmed, points);
}

TEST_F(PushCrash, AnsweredButKilledBeforeTheSaveTheNextPushRepeatsAndBothSidesEndEqual) {
    // The service does the items' work, then holds its answer back past the kill (until it stops).
    cloud().injectFault("POST", "/v4/sync/items", CloudStandIn::lateAnswer(10min));
    KillableChild children("pushanswered");
    const pid_t child = children.start(kChildTest, "once", variables);
    ASSERT_GT(child, 0);
    test::ChildReaper reaper{child};
    const auto itemsDone = [&] { return !sentBy(childToken, "/v4/sync/items", "items").empty(); };
    for (int wait = 0; wait < 6000 && !itemsDone(); ++wait) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(itemsDone());
    const std::set<std::string> answered = sentBy(childToken, "/v4/sync/items", "items");
    reaper.child = -1;
    ASSERT_TRUE(KillableChild::kill(child)) << "the child ended by itself";
    const std::size_t onService = data().itemIDs(demo.iconsKitID, 0).size();
    {
        const Restarted client(folder / "child.sqlite", std::to_string(userID), *session->accessToken());
        const Draft before = read(*client.session, demo.iconsKitID);
        EXPECT_EQ(before.pending(before.items), answered) << "every answered item is still pending";
        EXPECT_TRUE(before.pending(before.sections).empty()) << "the sections' answer was stored before";
    }
    cloud().clearRecord();
    checkAfterKill(folder / "child.sqlite");
    EXPECT_EQ(data().itemIDs(demo.iconsKitID, 0).size(), onService) << "the repeats added nothing";

    // Another device of the user sees what the restarted client holds.
    ASSERT_TRUE(run(std::make_shared<KitSyncOperation>(KitSyncOperation::VersionRef{demo.iconsKitID, 0}, session))
                    .isCompleted());
    const Restarted client(folder / "child.sqlite", std::to_string(userID), *session->accessToken());
    const Draft restarted = read(*client.session, demo.iconsKitID);
    const Draft other = read(*session, demo.iconsKitID);
    const auto texts = [](const std::map<std::string, Row>& rows) {
        std::map<std::string, std::optional<std::string>> found;
        for (const auto& [id, row] : rows) {
            found[id] = row.text;
        }
        return found;
    };
    EXPECT_EQ(texts(other.items), texts(restarted.items));
    EXPECT_EQ(texts(other.sections), texts(restarted.sections));
}

}  // namespace
}  // namespace plimo
