// The page's item selection: counts, walk order, queries and its one notice per
// burst of changes on the manual clock.
#include <QObject>
#include <gtest/gtest.h>

#include "Platform/Pasteboard/MemoryPasteboard.hpp"
#include "PlimoApp/Misc/ItemSelection.hpp"
#include "tests/support/KitFixture.hpp"
#include "tests/support/RecordingMetrics.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

using testing::testClock;

// Counts the notices it hears and what the selection held then.
class NoticeCounter : public QObject, public ItemSelectionDelegate {
public:
    // Reads the count when the notice arrives, not when the items changed, so lastCount shows
    // whether the listener finds the final state of a burst.
    void itemSelectionDidChange(ItemSelection& selection) override {
        ++notices;
        lastCount = selection.count();
    }
    int notices = 0;
    std::size_t lastCount = 0;
};

// Connects a selection to the counter, so a test can change items, move the manual clock and
// compare how many notices came.
class ItemSelectionTest : public test::KitFixture {
protected:
    ItemSelectionTest() { selection.setDelegate(&counter); }

    ItemSelection selection;
    NoticeCounter counter;
};

// The expected numbers are running totals. A heading counts as a note, and an unknown item counts
// as neither, so count() ends at 4 with one asset and two notes.
TEST_F(ItemSelectionTest, AddAndRemoveCountEachTypeOnce) {
    struct Case {
        const char* id;
        ItemType type;
        std::int64_t assets;
        std::int64_t notes;
    };
    const Case cases[] = {
        {"note", ItemType::inlineNote, 0, 1},
        {"heading", ItemType::heading, 0, 2},
        {"asset", ItemType::asset, 1, 2},
        {"unknown", ItemType::unknown, 1, 2},
    };
    std::vector<std::shared_ptr<Item>> items;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        items.push_back(makeItem(*draft, c.id, c.type));
        EXPECT_TRUE(selection.add(items.back(), kit));
        EXPECT_FALSE(selection.add(items.back(), kit)) << "a second add changes nothing";
        EXPECT_EQ(selection.assetCount(), c.assets);
        EXPECT_EQ(selection.noteCount(), c.notes);
    }
    EXPECT_EQ(selection.count(), 4U);
    EXPECT_EQ(selection.firstItem()->id(), "note") << "the walk follows insertion";
    EXPECT_EQ(selection.firstAsset()->second->id(), "asset");

    // The type an item had when added is the one removed, whatever it is now.
    items[2]->setItemType(ItemType::inlineNote);
    // The item went in as an asset and is now a note. Removal must lower the asset count from 1 to
    // 0 and leave the notes at 2; going by the present type would give 1 and 1.
    EXPECT_TRUE(selection.remove(*items[2]));
    EXPECT_FALSE(selection.remove(*items[2]));
    EXPECT_EQ(selection.assetCount(), 0);
    EXPECT_EQ(selection.noteCount(), 2);
    EXPECT_FALSE(selection.isChangePending()) << "add and remove never announce";
}

// A kit is listed while at least one of its items is selected. Removing the last item of K2 drops
// the kit as well, and queries for its id come back empty or null.
TEST_F(ItemSelectionTest, KitsComeAndGoWithTheirItems) {
    const std::shared_ptr<ScopeKit> other = makeKit("K2", space);
    const std::shared_ptr<KitVersion> otherDraft = makeVersion("K2", 0);
    const auto a = makeItem(*draft, "a");
    const auto b = makeItem(*otherDraft, "b");
    selection.add(a, kit);
    selection.add(b, other);
    EXPECT_EQ(selection.kits(), (std::vector<std::shared_ptr<ScopeKit>>{kit, other}));
    // The description has a total and then one line per kit, in the order the kits came in, each
    // with its own item count.
    EXPECT_EQ(selection.description(),
              "2 Items in selection\nK1 (" + kit->name() + ") : 1\nK2 (" + other->name() + ") : 1");
    selection.remove(*b);
    EXPECT_EQ(selection.kits(), (std::vector<std::shared_ptr<ScopeKit>>{kit}));
    EXPECT_TRUE(selection.items("K2").empty());
    EXPECT_EQ(selection.firstItem(std::string("K2")), nullptr);
}

// However many times a change is scheduled within the delay, the delegate hears one notice.
TEST_F(ItemSelectionTest, OneNoticePerBurst) {
    std::vector<std::shared_ptr<Item>> all;
    for (int i = 0; i < 500; ++i) {
        all.push_back(makeItem(*draft, "I" + std::to_string(i)));
    }
    for (const auto& item : all) {  // a select-all
        // add() returns true when the item is new, and the caller has to schedule the notice
        // itself because add() does not.
        if (selection.add(item, kit)) {
            selection.scheduleChange();
        }
    }
    EXPECT_EQ(counter.notices, 0);
    testClock().advance(ItemSelection::kChangeDelay);
    EXPECT_EQ(counter.notices, 1);
    EXPECT_EQ(counter.lastCount, 500U);

    selection.removeAll();
    selection.removeAll();  // already empty: still announced, in the same notice
    testClock().advance(ItemSelection::kChangeDelay);
    EXPECT_EQ(counter.notices, 2);

    // Added and removed within the delay: one notice that finds the selection empty.
    selection.add(all[0], kit);
    selection.scheduleChange();
    // Half the delay passes between the two changes, so the second falls while the first notice is
    // still pending and must join it.
    testClock().advance(ItemSelection::kChangeDelay / 2);
    selection.remove(*all[0]);
    selection.scheduleChange();
    testClock().advance(ItemSelection::kChangeDelay);
    EXPECT_EQ(counter.notices, 3);
    EXPECT_EQ(counter.lastCount, 0U);
}

// Covers both ways a pending notice can lose its target: the selection is destroyed, or its
// delegate is cleared. The clock moves after both, so a timer that outlived its selection would
// run here.
TEST_F(ItemSelectionTest, APendingNoticeEndsWithItsSelectionOrGoesNowhere) {
    {
        ItemSelection shortLived;
        shortLived.setDelegate(&counter);
        shortLived.removeAll();
    }
    selection.removeAll();
    selection.clearDelegate();  // the column let go of the selection
    testClock().advance(ItemSelection::kChangeDelay);
    EXPECT_EQ(counter.notices, 0);
    // With no delegate the notice still runs its course: the pending state ends although nobody
    // was told.
    EXPECT_FALSE(selection.isChangePending());
}

// A navigation point needs exactly one item. An empty selection and a selection of two both give
// none, even when the two share a kit.
TEST_F(ItemSelectionTest, NavPointOnlyForOneItem) {
    const auto a = makeItem(*draft, "a");
    const auto b = makeItem(*draft, "b");
    EXPECT_FALSE(selection.navPoint());
    selection.add(a, kit);
    const std::optional<NavPoint> point = selection.navPoint();
    ASSERT_TRUE(point);
    EXPECT_EQ(*point, NavPoint::kit(kit, KitNavPoint::item(a)));
    selection.add(b, kit);
    EXPECT_FALSE(selection.navPoint()) << "two items of one kit";
}

// Items that cannot be written are skipped one by one. If none is left, the copy neither touches
// the pasteboard nor records an event, so the user's earlier contents stay.
TEST_F(ItemSelectionTest, CopyOfUnwritableItemsLeavesThePasteboardAlone) {
    const test::RecordingMetrics metrics;
    MemoryPasteboard pasteboard;
    const int before = pasteboard.changeCount();
    selection.add(makeItem(*draft, "u", ItemType::unknown), kit);
    selection.add(makeItem(*draft, "bare"), kit);  // an asset item without an asset
    selection.copy(pasteboard);
    EXPECT_EQ(pasteboard.changeCount(), before);
    EXPECT_TRUE(metrics.events().empty());

    selection.add(placeAsset(*draft, "logo", "Logo"), kit);
    selection.copy(pasteboard);
    EXPECT_NE(pasteboard.changeCount(), before);
    // Three items are selected by now, but the unknown one and the one without an asset are
    // skipped, so a single entry is written.
    EXPECT_EQ(pasteboard.items().size(), 1U);
    ASSERT_EQ(metrics.events().size(), 1U);
    EXPECT_EQ(metrics.events().front().name, "Copied Assets");
}

}  // namespace
}  // namespace plimo::app
