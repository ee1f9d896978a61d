// Display-order slots for items placed into a section.
#include <algorithm>

#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Utilities/NumberExtensions.hpp"

namespace plimo {
namespace {

// Orders are plain integers here; a server order far outside the 64-bit range (or
// NaN) must not overflow the arithmetic, so every step saturates. `n` is small.
std::int64_t plus(std::int64_t a, std::int64_t b) { return saturatingAdd(a, b); }
// Multiplies as doubles and clamps the result. A double holds whole numbers exactly up to 2^53,
// and the products formed here, 10 or -10 times at most 2^30 + 1, stay far below that.
std::int64_t times(std::int64_t factor, std::int64_t n) {
    return saturatingCast<std::int64_t>(static_cast<double>(factor) * static_cast<double>(n));
}

void moveTo(Item& item, std::int64_t order) {
    item.setDisplayOrder(static_cast<double>(order));
    item.markModified();
}

}  // namespace

// Stateful: the first call gives `first`, and later calls add `step` to the number given before,
// so Slots{50, 10} yields 50, 60, 70.
std::int64_t Item::Slots::next() {
    current = current ? plus(*current, step) : first;
    return *current;
}

// Makes room for `count` items in front of `around`, or at the section's end without it, and
// returns the numbers they take. It moves neighbours but not the `moving` items, which the caller
// places from the slots. Wide gaps of 10 are used at either end of the section; in the middle, the
// side with fewer items is shifted to numbers 1 apart.
Item::Slots Item::renumberNeighbours(Section& section, std::size_t count,
                                     const std::vector<std::shared_ptr<Item>>& moving,
                                     const std::shared_ptr<Item>& around) {
    const std::int64_t n = static_cast<std::int64_t>(std::min<std::size_t>(std::max<std::size_t>(count, 1), 1U << 30));
    if (!around) {
        // With the last active item at 30 the new ones take 40, 50 and so on; nothing existing has
        // to move.
        const auto last = section.lastActiveItem();
        return last ? Slots{plus(wholeOrder(last->displayOrder()), 10), 10} : Slots{0, 10};
    }
    ObjectContext* context = section.managedObjectContext();
    const double exact = around->displayOrder();
    const std::int64_t d = wholeOrder(exact);

    // Items of equal order sort newest first, so the later-created one is in front.
    Predicate tieAfter = falsePredicate();
    Predicate tieBefore = falsePredicate();
    // Without a creation date, items of equal order count on neither side of `around`.
    if (const auto created = around->createdAt()) {
        tieAfter = equal("displayOrder", exact) && less("createdAt", *created);
        tieBefore = equal("displayOrder", exact) && greater("createdAt", *created);
    }
    const Predicate inSection = equal("section", section.objectID());
    const Predicate active = equal("status", "active");
    Predicate after = inSection && (greater("displayOrder", exact) || tieAfter) && active;
    Predicate before = inSection && (less("displayOrder", exact) || tieBefore) && active;
    std::vector<ObjectID> movingIDs;
    for (const auto& item : moving) {
        if (item) {
            movingIDs.push_back(item->objectID());
        }
    }
    if (!movingIDs.empty()) {
        after = andAll({after, !selfIn(movingIDs)});
        before = andAll({before, !selfIn(movingIDs)});
    }
    const auto isMoving = [&](const Item& item) {
        return std::find(movingIDs.begin(), movingIDs.end(), item.objectID()) != movingIDs.end();
    };

    const std::size_t behind = PMObject::count<Item>(after, context);
    if (behind == 0) {
        // The new items take d, d + 10, ...; the reference item ends 20 above the last.
        moveTo(*around, plus(plus(d, 10), times(10, n)));
        return {d, 10};
    }
    const std::size_t inFront = PMObject::count<Item>(before, context);
    if (inFront < behind) {
        if (inFront == 0) {
            // With d = 50 and n = 3 the slots are 10, 20 and 30, and `around` stays at 50.
            return {plus(d, times(-10, plus(n, 1))), 10};
        }
        const Slots slots{plus(d, -n), 1};
        const auto items = query(before, defaultSortDescriptors(), 0, context);
        if (items.empty() || items.back()->displayOrder() < static_cast<double>(slots.first)) {
            return slots;
        }
        // With d = 50 and n = 3 the slots are 47 to 49; items in front are pushed down to 45, 44
        // and on, which keeps 46 free.
        std::int64_t slot = plus(slots.first, -2);
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            Item& item = **it;
            if (isMoving(item)) {
                continue;
            }
            const double order = item.displayOrder();
            // The list is in display order, so once one item lies below its slot, those further in
            // front do too and can stay.
            if (order < static_cast<double>(slot)) {
                break;
            }
            if (order != static_cast<double>(slot)) {
                moveTo(item, slot);
            }
            slot = plus(slot, -1);
        }
        return slots;
    }
    // Fetched before `around` moves, since its new order would make it match `after` itself.
    const auto items = query(after, defaultSortDescriptors(), 0, context);
    moveTo(*around, plus(d, n));
    // With d = 50 and n = 3, `around` takes 53 and an item at 51 goes to 54; one at 60 already
    // lies beyond the next slot, 55, and ends the walk.
    std::int64_t slot = plus(plus(d, n), 1);
    for (const auto& item : items) {
        if (isMoving(*item)) {
            continue;
        }
        const double order = item->displayOrder();
        if (order > static_cast<double>(slot)) {
            break;
        }
        if (order != static_cast<double>(slot)) {
            moveTo(*item, slot);
        }
        slot = plus(slot, 1);
    }
    return {d, 1};
}

}  // namespace plimo
