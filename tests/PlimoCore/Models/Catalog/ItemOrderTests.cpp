/*
 * Tests how room is made in a section for new or moved items. Item::renumberNeighbours takes the
 * number of items to place, the items being moved and the item to place them before, or null to
 * append. It renumbers neighbours where needed and returns Slots, a start and a step from which
 * next() hands out the orders. The expected values show that it moves as few neighbours as it can:
 * the side of the target with fewer active items gives way.
 */
#include <gtest/gtest.h>

#include "PlimoCore/Models/Catalog/Item.hpp"
#include "tests/support/KitFixture.hpp"

namespace plimo::test {
namespace {

class ItemOrderTest : public KitFixture {
protected:
    // A section holding one active item per order, named "i<order>", created one
    // second apart in list order.
    std::shared_ptr<Section> sectionWith(const std::vector<double>& orders) {
        // The counter gives each call a section id of its own, so one test can build several
        // sections.
        auto section = makeSection(*draft, "G" + std::to_string(++sections_));
        int created = 0;
        for (const double order : orders) {
            // A later section replaces entries of the same name, so item() finds the one made
            // last.
            items_[name(order)] = makeItem(*draft, name(order), ItemType::asset, section, order, ++created);
        }
        return section;
    }

    // Names come from the order at creation and do not change. After a renumbering, item(17) still
    // finds the item that started at 17, whatever its order is now. The fraction is cut off, so a
    // list needs distinct whole numbers.
    static std::string name(double order) { return "i" + std::to_string(static_cast<long long>(order)); }
    std::shared_ptr<Item> item(double order) { return items_.at(name(order)); }

    // The section's active items as "id=order", in display order.
    static std::string orders(const Section& section) {
        std::string text;
        for (const auto& item : section.activeItems()) {
            text += (text.empty() ? "" : " ") + item->id() + "=" +
                    std::to_string(static_cast<long long>(item->displayOrder()));
        }
        return text;
    }

    int sections_ = 0;
    std::map<std::string, std::shared_ptr<Item>> items_;
};

// An empty section starts at 0. Otherwise the start is the last active order plus 10, here 40 +
// 10, and the trashed item at 90 plays no part.
TEST_F(ItemOrderTest, AppendingGoesTenAfterTheLastActiveItem) {
    auto empty = sectionWith({});
    EXPECT_EQ(Item::renumberNeighbours(*empty, 3, {}, nullptr), (Item::Slots{0, 10}));
    auto filled = sectionWith({10, 40});
    auto later = makeItem(*draft, "trashed", ItemType::asset, filled, 90);
    later->setStatus("trashed");
    EXPECT_EQ(Item::renumberNeighbours(*filled, 1, {}, nullptr), (Item::Slots{50, 10}));
    EXPECT_EQ(orders(*filled), "i10=10 i40=40");
}

// With nothing behind the target, the new items start at its order and it moves to start + (count
// + 1) * 10, so 30 goes to 60. With nothing in front, the start is the target minus (count + 1) *
// 10: for three items before 0 that is -40. Otherwise the step is 1 and the shorter side makes
// room.
TEST_F(ItemOrderTest, TheSlotTable) {
    struct Case {
        const char* name;
        std::vector<double> orders;
        std::size_t count;
        double before;
        Item::Slots slots;
        std::string after;  // the section's orders once the slots are known
    };
    const Case cases[] = {
        {"before the last item: it moves past the new ones", {10, 30}, 2, 30, {30, 10}, "i10=10 i30=60"},
        {"before the first item, nothing in front", {0, 10, 20}, 3, 0, {-40, 10}, "i0=0 i10=10 i20=20"},
        {"room in front", {10, 20, 30, 40}, 2, 20, {18, 1}, "i10=10 i20=20 i30=30 i40=40"},
        {"tight in front", {17, 19, 20, 30, 40, 50}, 2, 20, {18, 1}, "i17=15 i19=16 i20=20 i30=30 i40=40 i50=50"},
        {"tight behind", {5, 10, 15, 20, 21, 22}, 2, 20, {20, 1}, "i5=5 i10=10 i15=15 i20=22 i21=23 i22=24"},
        {"room behind", {5, 10, 15, 20, 30}, 2, 20, {20, 1}, "i5=5 i10=10 i15=15 i20=22 i30=30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto section = sectionWith(c.orders);
        auto around = item(c.before);
        around->setHasUpdates(false);
        EXPECT_EQ(Item::renumberNeighbours(*section, c.count, {}, around), c.slots);
        EXPECT_EQ(orders(*section), c.after);
    }
}

// The first call returns the start itself, and the step is added from the second on. `current` is
// empty until then and afterwards holds the order handed out last.
TEST(ItemSlots, NextHandsOutTheOrdersInTurn) {
    Item::Slots slots(50, 1);
    EXPECT_EQ(slots.current, std::nullopt);
    EXPECT_EQ(slots.next(), 50);
    EXPECT_EQ(slots.next(), 51);
    EXPECT_EQ(slots.next(), 52);
    EXPECT_EQ(slots.current, 52);
}

TEST_F(ItemOrderTest, OnlyMovedItemsAreMarked) {
    auto section = sectionWith({17, 19, 20, 30, 40, 50});
    // The flags are cleared first, so one that is set later can only come from the renumbering. An
    // item that keeps its order must stay unmarked.
    for (const auto& [name, item] : items_) {
        item->setHasUpdates(false);
    }
    Item::renumberNeighbours(*section, 2, {}, item(20));
    EXPECT_TRUE(item(17)->hasUpdates());
    EXPECT_TRUE(item(19)->hasUpdates());
    EXPECT_FALSE(item(20)->hasUpdates());
    EXPECT_FALSE(item(30)->hasUpdates());
}

TEST_F(ItemOrderTest, EqualOrdersPutTheLaterCreatedInFront) {
    auto section = makeSection(*draft, "G1");
    auto older = makeItem(*draft, "older", ItemType::asset, section, 20, 1);
    auto newer = makeItem(*draft, "newer", ItemType::asset, section, 20, 2);
    makeItem(*draft, "x", ItemType::asset, section, 30, 3);
    makeItem(*draft, "y", ItemType::asset, section, 40, 4);
    // Before `older`: `newer` is in front of it (one), x and y behind (two): front side moves.
    EXPECT_EQ(Item::renumberNeighbours(*section, 1, {}, older), (Item::Slots{19, 1}));
    // The slot is 19, so `newer` cannot stay at 20 and moves to two below the slot, 17. `older`
    // keeps its 20.
    EXPECT_EQ(newer->displayOrder(), 17);
}

TEST_F(ItemOrderTest, ItemsBeingMovedAreNeverNeighbours) {
    auto section = sectionWith({5, 10, 15, 20, 21, 22});
    // 21 and 22 are the items being moved in front of 20: with them out of the way,
    // nothing is behind 20.
    EXPECT_EQ(Item::renumberNeighbours(*section, 2, {item(21), item(22)}, item(20)), (Item::Slots{20, 10}));
    EXPECT_EQ(item(21)->displayOrder(), 21);
    EXPECT_EQ(item(22)->displayOrder(), 22);
    // With nothing counted behind it, 20 moves to 20 + (2 + 1) * 10.
    EXPECT_EQ(item(20)->displayOrder(), 50);
}

// The trashed 21 is passed over, so 20 counts as the last item and moves to 20 + (1 + 1) * 10 =
// 40. The trashed item keeps its order even though 20 now lies beyond it.
TEST_F(ItemOrderTest, InactiveNeighboursDoNotCount) {
    auto section = sectionWith({10, 20, 21});
    item(21)->setStatus("trashed");
    EXPECT_EQ(Item::renumberNeighbours(*section, 1, {}, item(20)), (Item::Slots{20, 10}));
    EXPECT_EQ(item(20)->displayOrder(), 40);
    EXPECT_EQ(item(21)->displayOrder(), 21);
}

}  // namespace
}  // namespace plimo::test
