// Two devices of one user, each with its own store and sign-in, editing the same
// kit through one stand-in service: what one pushes the other pulls, once, and
// edits of the same objects end equal on both.
#include <gtest/gtest.h>

#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Sync/KitSyncOperation.hpp"
#include "PlimoCore/Sync/PullTask.hpp"
#include "PlimoCore/Sync/PushTask.hpp"
#include "tests/support/SyncFixture.hpp"

namespace plimo {
namespace {

// Gives each test two devices that have already synced the same draft. A test changes one store
// with edit(), sends the change with a PushTask, fetches it on the other device with syncDraft(),
// and compares the two with snapshot(). The request record of the shared service shows whether
// anything was sent needlessly.
class TwoDevices : public test::SyncFixture {
protected:
    struct Device {
        std::shared_ptr<ManagedObjectContext> stack;
        std::shared_ptr<Session> session;
        ObjectContext& context() { return *session->backgroundMOC(); }
    };

    // The second device gets its own store file and access token but the same user id and email.
    // The token is set before the first request. The record is cleared last, so that posts()
    // counts only what the test itself sends.
    void SetUp() override {
        other.stack = ManagedObjectContext::make(folder / "other-device.sqlite",
                                                 ManagedObjectContext::StoreType::sqlite, currentModel());
        other.session = std::make_shared<Session>(std::to_string(userID), email, other.stack);
        other.session->setAccessToken(cloudFixture.login(email)->accessToken());
        for (Device* device : {&self, &other}) {
            ASSERT_TRUE(runOn(*device, PullTask::make(device->session)).isCompleted());
            ASSERT_TRUE(syncDraft(*device).isCompleted());
        }
        cloud().clearRecord();
    }

    // Stops the second device's work and waits for its queue and its background context while its
    // session and store still exist.
    void TearDown() override {
        other.session->syncQueue()->cancelAllOperations();
        other.session->syncQueue()->waitUntilAllOperationsAreFinished(std::chrono::seconds(30));
        other.stack->backgroundContext()->performAndWait([] {});
    }

    // Waits for the device's whole queue and then for its background context, so the status and
    // the store are read after the work has settled.
    Task::Status runOn(Device& device, const std::shared_ptr<Task>& task) {
        device.session->syncQueue()->addOperation(task);
        EXPECT_TRUE(device.session->syncQueue()->waitUntilAllOperationsAreFinished(std::chrono::seconds(60)));
        device.stack->backgroundContext()->performAndWait([] {});
        return task->state();
    }

    // Version number 0 is the draft. This is the fetching half of a sync; local edits leave
    // through a PushTask.
    Task::Status syncDraft(Device& device) {
        return runOn(device, std::make_shared<KitSyncOperation>(KitSyncOperation::VersionRef{demo.iconsKitID, 0},
                                                                device.session));
    }

    // Runs `change` in the device's background context and saves.
    void edit(Device& device, const std::function<void(ObjectContext&, Section&)>& change) {
        // The section belongs to the background context, so it is fetched, changed and saved
        // inside one block and must not be kept beyond it. Marking objects as modified is left to
        // the closure.
        device.context().performAndWait([&] {
            const auto section = KitVersion::fetch(demo.iconsKitID, 0, &device.context())->firstActiveSection();
            change(device.context(), *section);
            device.session->saveBackgroundMOC();
        });
    }

    // The draft's items as (id, content, pending) and its first section's name.
    struct Snapshot {
        // The flag is hasUpdates(), so two snapshots are equal only if the same items are also
        // waiting to be pushed.
        std::vector<std::tuple<std::string, std::optional<std::string>, bool>> items;
        std::string sectionName;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot(Device& device) {
        Snapshot found;
        device.context().performAndWait([&] {
            const auto version = KitVersion::fetch(demo.iconsKitID, 0, &device.context());
            found.sectionName = version->firstActiveSection()->name();
            // Sorted by id, because the vectors are compared element by element and the two stores
            // need not return items in the same order.
            for (const auto& item :
                 Item::query(equal("kitID", Value(demo.iconsKitID)) && equal("versionNumber", Value(std::int64_t{0})),
                             {SortDescriptor{"id", true}}, 0, &device.context())) {
                found.items.emplace_back(item->id(), item->content(), item->hasUpdates());
            }
        });
        return found;
    }

    // Counts the POST requests since the last clearRecord(); tests expect 0 when no device has
    // anything left to push.
    std::size_t posts() {
        std::size_t found = 0;
        for (const auto& request : cloud().requests()) {
            found += request.method == "POST" ? 1 : 0;
        }
        return found;
    }

    // Wraps the store and session of the base fixture, which is built before this member. The
    // other device stays empty until SetUp fills it.
    Device self{stack, session};
    Device other;
};

TEST_F(TwoDevices, WhatOneDevicePushesTheOtherPullsOnce) {
    edit(self, [](ObjectContext&, Section& section) {
        section.setName("Icons, renamed");
        section.markModified();
        for (int i = 0; i < 3; ++i) {
            Item::heading("From here " + std::to_string(i), section);
        }
    });
    ASSERT_TRUE(runOn(self, PushTask::make(session)).isCompleted());
    ASSERT_TRUE(syncDraft(other).isCompleted());
    EXPECT_EQ(snapshot(other), snapshot(self));
    EXPECT_EQ(snapshot(other).sectionName, "Icons, renamed");

    // Nothing comes back as a change of the other device, nor twice.
    cloud().clearRecord();
    // The second device pushes right after receiving the edits. No POST means that pulled changes
    // were not marked as its own, which would send them back.
    ASSERT_TRUE(runOn(other, PushTask::make(other.session)).isCompleted());
    ASSERT_TRUE(syncDraft(other).isCompleted());
    EXPECT_EQ(posts(), 0U);
    EXPECT_EQ(snapshot(other), snapshot(self));
}

TEST_F(TwoDevices, EditsOfTheSameItemAndSectionEndEqual) {
    std::string noteID;
    // Both stores hold the draft since SetUp, so an id taken from the first device finds the same
    // item on the second.
    edit(self, [&](ObjectContext&, Section& section) { noteID = section.activeItems().back()->id(); });
    // Both devices edit before either one pushes, so each store holds its own text for the same
    // item and section; "Second" is written last.
    for (Device* device : {&self, &other}) {
        const std::string text = device == &self ? "First" : "Second";
        edit(*device, [&](ObjectContext& context, Section& section) {
            const auto note = Item::fetch(noteID, 0, &context);
            note->setContent(text);
            note->markModified();
            section.setName(text);
            section.markModified();
        });
    }
    // One round is not enough: the first device pushes and syncs before "Second" has reached the
    // service. Its second turn fetches that text, and the other device's second turn shows that
    // the result stays put.
    for (Device* device : {&self, &other, &self, &other}) {
        ASSERT_TRUE(runOn(*device, PushTask::make(device->session)).isCompleted());
        ASSERT_TRUE(syncDraft(*device).isCompleted());
    }
    const Snapshot mine = snapshot(self);
    EXPECT_EQ(snapshot(other), mine);
    EXPECT_EQ(mine.sectionName, "Second");  // the later edit wins

    // With both stores equal, another push from each must send nothing, so no edit is still
    // pending or bouncing between them.
    cloud().clearRecord();
    for (Device* device : {&self, &other}) {
        ASSERT_TRUE(runOn(*device, PushTask::make(device->session)).isCompleted());
    }
    EXPECT_EQ(posts(), 0U);
}

}  // namespace
}  // namespace plimo
