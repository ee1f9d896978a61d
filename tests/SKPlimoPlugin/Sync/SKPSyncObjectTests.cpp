/*
 * Checks how a sync object compares its document data with its Plimo record and which list of the
 * session's diff it lands in, for pushes and for pulls. place() builds a fresh document and
 * session, joins both sides under one sync id, has the object add itself to the diff and returns
 * the outcome. A table fixes the exact result of chosen cases, and a sweep over combinations
 * checks rules that hold across them. The remaining tests cover colour comparison, the type tables
 * and the sort order of objects.
 */
#include <gtest/gtest.h>

#include "SKPlimoPlugin/Sync/SKPPullSession.hpp"
#include "SKPlimoPlugin/Sync/SKPPushSession.hpp"
#include "tests/SKPlimoPlugin/Sync/MemoryDocument.hpp"

namespace skp {
namespace {

using nlohmann::json;

// Shared by both sides in place(), which also uses it to find the object again in the session.
constexpr const char* kID = "11111111-2222-3333-4444-555555555555";

// Where a placed object ended up, as comparable text.
std::string placement(const SKPSession& session, const SKPSyncObject& object) {
    const SKPDiff& diff = session.diff();
    const std::pair<const char*, const SyncObjectList*> lists[] = {{"updated", &diff.updated},
                                                                   {"upToDate", &diff.upToDate},
                                                                   {"revert", &diff.revert},
                                                                   {"versionBumps", &diff.versionBumps},
                                                                   {"inserted", &diff.inserted}};
    // Names are joined with "+", so an object listed twice gives text such as "updated+revert",
    // which matches no single list name and fails the comparison.
    std::string where;
    for (const auto& [name, list] : lists) {
        for (const auto& listed : *list) {
            // Compares addresses, so only this very object counts, not another one with the same
            // sync id.
            if (listed.get() == &object) {
                where += where.empty() ? name : std::string("+") + name;
            }
        }
    }
    return where.empty() ? "none" : where;
}

// What a test compares after placement. In the table below, rows listed as up to date expect
// conflict 0, version bumps 1, differing hashes 2 and renames 3.
struct Placed {
    std::string list;
    std::int64_t conflict;
    std::int32_t resolution;
    std::int64_t warnings;
    std::optional<std::string> message;
};

// Places one object with document data `sketch` and Plimo record `plimo`.
Placed place(bool pull, json sketch, json plimo) {
    test::MemoryDocument document;
    const auto storage = document.storage();
    std::shared_ptr<SKPSession> session;
    if (pull) {
        session = std::make_shared<SKPPullSession>("sync", storage);
    } else {
        session = std::make_shared<SKPPushSession>("sync", storage);
    }
    // Both parameters are copies, so adding the id does not alter the rows or the JSON that
    // callers use again.
    sketch["sync_id"] = kID;
    plimo["sync_id"] = kID;
    session->addSketchObject("D1", sketch, json::object());
    const auto object = session->objectForSyncID(kID);
    // The Plimo record has to be set before the object adds itself to the diff, because the
    // comparison needs both sides.
    object->setPlimoJSON(plimo);
    object->addToDiffForSession(*session);
    // The values are gathered while the session still exists; it ends with this function.
    return {placement(*session, *object), object->conflictType(), object->resolutionType(), object->mergeWarnings(),
            object->warningMessage()};
}

// Builds the document side. The base is the hash the document and the kit are both measured
// against to tell which of them changed, and previousName does the same for names.
json sketchSide(const char* hash, const char* base, const char* name, const char* previousName,
                const char* version = "112_2") {
    json data = {{"type", "SKETCH_SYMBOL"}, {"hash", hash}, {"name", name}};
    // A null argument leaves the key out, which is how the tests express missing data. The check
    // is also needed because a string must not be built from a null pointer.
    if (base) data["previous_hash"] = base;
    if (previousName) data["previous_name"] = previousName;
    if (version) data["hashing_version"] = version;
    return data;
}

// Builds the kit side, with its own hash, name and version. A null version leaves the key out, as
// in sketchSide().
json plimoSide(const char* hash, const char* name, const char* originalName, const char* version = "112_2") {
    json record = {{"type", "SKETCH_SYMBOL"}, {"hash", hash}, {"name", name}, {"original_name", originalName}};
    if (version) record["hashing_version"] = version;
    return record;
}

// The first four fields describe the case, and the rest are the expected outcome, in the order of
// Placed.
struct DiffRow {
    const char* name;
    bool pull;
    json sketch;
    json plimo;
    const char* list;
    std::int64_t conflict;
    std::int32_t resolution;
    std::int64_t warnings;
    const char* message;  // nullptr: none
};

TEST(SKPSyncObjectDiff, PlacementTable) {
    // Hashes are read three ways. With document D, base H and kit H only the document changed, so
    // a push updates. With document B, base B and kit K only the kit changed, so a push reverts
    // and a pull updates. With D, B and K both changed: a push still updates but carries warning
    // 1, and a missing base gives the same result. Equal hashes with different versions are a bump
    // on a push but stay up to date, with a warning, on a pull. A pull from a newer kit version is
    // listed as updated with resolution 0.
    const DiffRow rows[] = {
        {"push, all equal", false, sketchSide("H", "H", "a", "a"), plimoSide("H", "a", "a"), "upToDate", 0, 0, 0,
         nullptr},
        {"push, newer hash version", false, sketchSide("H", "H", "a", "a", "112_3"), plimoSide("H", "a", "a"),
         "versionBumps", 1, 1, 2, kWarningDifferentSketchVersions},
        {"push, newer format version", false, sketchSide("H", "H", "a", "a", "113_2"), plimoSide("H", "a", "a"),
         "versionBumps", 1, 1, 2, kWarningDifferentSketchVersions},
        {"pull, newer hash version", true, sketchSide("H", "H", "a", "a", "112_3"), plimoSide("H", "a", "a"),
         "upToDate", 0, 0, 2, kWarningDifferentSketchVersions},
        {"push, renamed in document", false, sketchSide("H", "H", "b", "a"), plimoSide("H", "a", "a"), "updated", 3, 1,
         0, nullptr},
        {"push, renamed in kit only", false, sketchSide("H", "H", "a", "a"), plimoSide("H", "b", "a"), "upToDate", 0, 0,
         0, nullptr},
        {"pull, renamed in document only", true, sketchSide("H", "H", "b", "a"), plimoSide("H", "a", "a"), "upToDate",
         0, 0, 0, nullptr},
        {"pull, renamed in kit", true, sketchSide("H", "H", "a", "a"), plimoSide("H", "b", "a"), "updated", 3, 1, 0,
         nullptr},
        {"push, document changed", false, sketchSide("D", "H", "a", "a"), plimoSide("H", "a", "a"), "updated", 2, 1, 0,
         nullptr},
        {"push, both changed", false, sketchSide("D", "B", "a", "a"), plimoSide("K", "a", "a"), "updated", 2, 1, 1,
         nullptr},
        {"push, kit changed", false, sketchSide("B", "B", "a", "a"), plimoSide("K", "a", "a"), "revert", 2, 0, 0,
         nullptr},
        {"pull, kit changed", true, sketchSide("B", "B", "a", "a"), plimoSide("K", "a", "a"), "updated", 2, 1, 0,
         nullptr},
        {"pull, document changed", true, sketchSide("D", "K", "a", "a"), plimoSide("K", "a", "a"), "revert", 2, 0, 0,
         nullptr},
        {"pull, kit from newer format", true, sketchSide("B", "B", "a", "a"), plimoSide("K", "a", "a", "113_2"),
         "updated", 2, 0, 6, kWarningUpdateSketch},
        {"pull, kit from newer hashing", true, sketchSide("B", "B", "a", "a"), plimoSide("K", "a", "a", "112_3"),
         "updated", 2, 0, 6, kWarningUpdatePlimo},
        {"push, no base", false, sketchSide("D", nullptr, "a", "a"), plimoSide("K", "a", "a"), "updated", 2, 1, 1,
         nullptr},
        {"push, versions missing on both", false, sketchSide("H", "H", "a", "a", nullptr),
         plimoSide("H", "a", "a", nullptr), "upToDate", 0, 0, 0, nullptr},
        {"push, version missing in kit", false, sketchSide("H", "H", "a", "a"), plimoSide("H", "a", "a", nullptr),
         "versionBumps", 1, 1, 2, kWarningDifferentSketchVersions},
    };
    for (const DiffRow& row : rows) {
        const Placed placed = place(row.pull, row.sketch, row.plimo);
        EXPECT_EQ(placed.list, row.list) << row.name;
        EXPECT_EQ(placed.conflict, row.conflict) << row.name;
        EXPECT_EQ(placed.resolution, row.resolution) << row.name;
        EXPECT_EQ(placed.warnings, row.warnings) << row.name;
        // Turns the expected pointer into an optional string, so that texts are compared rather
        // than addresses and nullptr stands for no message.
        EXPECT_EQ(placed.message, row.message ? std::optional<std::string>(row.message) : std::nullopt) << row.name;
    }
}

// Every combination lands in exactly one list, and objects that need nothing are skipped.
TEST(SKPSyncObjectDiff, EveryCombinationLandsOnce) {
    const char* hashes[][2] = {{"H", "H"}, {"D", "K"}};                            // document, kit
    // DOC and KIT stand for the hash of that side, so for the pair D and K they become D and K.
    // For H and H both give H, which makes equal cases that are still counted separately.
    const char* bases[] = {nullptr, "DOC", "KIT", "OTHER"};                        // resolved below
    const char* names[][3] = {{"a", "a", "a"}, {"b", "a", "a"}, {"a", "b", "a"}};  // document, kit, previous
    // The kit stays at 112_2 throughout; the document has the same version, a higher first or
    // second part, or none.
    const char* versions[][2] = {{"112_2", "112_2"}, {"113_2", "112_2"}, {"112_3", "112_2"}, {nullptr, "112_2"}};
    int cases = 0;
    for (bool pull : {false, true}) {
        for (const auto& hash : hashes) {
            for (const char* base : bases) {
                for (const auto& name : names) {
                    for (const auto& version : versions) {
                        // Null is tested first because std::string cannot be built from it. OTHER
                        // becomes "B", which equals none of the hashes above, so both sides differ
                        // from the base.
                        const char* resolvedBase = base == nullptr              ? nullptr
                                                   : std::string(base) == "DOC" ? hash[0]
                                                   : std::string(base) == "KIT" ? hash[1]
                                                                                : "B";
                        // The previous name is the third entry of each row but the fourth argument
                        // of sketchSide(), hence name[0] with name[2].
                        const Placed placed =
                            place(pull, sketchSide(hash[0], resolvedBase, name[0], name[2], version[0]),
                                  plimoSide(hash[1], name[1], name[2], version[1]));
                        const std::string where = std::string(pull ? "pull " : "push ") + hash[0] + hash[1] + " base " +
                                                  (base ? base : "none") + " names " + name[0] + name[1] + " version " +
                                                  (version[0] ? version[0] : "none");
                        // Exact matches rule out both "none" and joined names, so the object is in
                        // one list, once. "inserted" is not accepted, as both sides are present.
                        EXPECT_TRUE(placed.list == "updated" || placed.list == "upToDate" || placed.list == "revert" ||
                                    placed.list == "versionBumps")
                            << where << ": " << placed.list;
                        if (placed.list == "upToDate" || placed.list == "revert") {
                            EXPECT_EQ(placed.resolution, 0) << where;
                        }
                        // Version bumps belong to pushes; a pull with a differing version has to
                        // land elsewhere.
                        if (pull) {
                            EXPECT_NE(placed.list, "versionBumps") << where;
                        }
                        ++cases;
                    }
                }
            }
        }
    }
    // 192 cases in all. Update the factors when a value is added to one of the arrays.
    EXPECT_EQ(cases, 2 * 2 * 4 * 3 * 4);
}

TEST(SKPSyncObjectDiff, ColorsCompareByChannels) {
    // The document stores channels as fractions from 0 to 1, while the kit uses degrees and
    // percentages: hue 0.5 matches 180 and 1 matches 100. Neither side has a hash, so the channels
    // alone decide.
    const json sketch = {{"type", "COLOR"},
                         {"color", {{"hue", 0.5}, {"saturation", 1}, {"brightness", 1}, {"alpha", 1}}}};
    json plimo = {{"type", "COLOR"},
                  {"color", {{"hue", 180}, {"saturation", 100}, {"brightness", 100}, {"alpha", 100}}}};
    // Equal colours are placed in no list at all, unlike equal symbols, which are listed as up to
    // date.
    EXPECT_EQ(place(false, sketch, plimo).list, "none");
    // 50 percent against the document's full alpha of 1 is enough to count as changed content.
    plimo["color"]["alpha"] = 50;
    const Placed changed = place(false, sketch, plimo);
    EXPECT_EQ(changed.list, "updated");
    EXPECT_EQ(changed.conflict, 2);
    EXPECT_EQ(changed.resolution, 1);
}

TEST(SKPSyncObject, TypeTablesAndOrder) {
    // EXPECT_STREQ compares the text; EXPECT_EQ would compare the pointers. A type outside the
    // table still yields a fallback key.
    EXPECT_STREQ(storageKeyForType("SKETCH_TEXT_STYLE"), "textStyles");
    EXPECT_STREQ(storageKeyForType("BOGUS"), "unkown");
    EXPECT_STREQ(typeDisplayName("SKETCH_LAYER_STYLE"), "Layer Style");
    EXPECT_EQ(rankForType("COLOR"), 5);
    EXPECT_EQ(rankForType("SKETCH_SYMBOL"), 3);

    auto first = SKPSyncObject::withSketchObject("A", {{"sync_id", kID}}, json::object());
    auto second = SKPSyncObject::withSketchObject("B", {{"sync_id", kID}}, json::object());
    second.setSkOrder(4);
    EXPECT_TRUE(first.precedes(second));  // not yet placed: first
    first.setSkOrder(5);
    EXPECT_TRUE(second.precedes(first));
    // With Plimo records on both sides, the section decides first: 1 comes before 2 even though
    // display order 9 is above 0, and although the document orders, 5 and 4, say the opposite.
    first.setPlimoJSON({{"section_display_order", 1}, {"display_order", 9}});
    second.setPlimoJSON({{"section_display_order", 2}, {"display_order", 0}});
    EXPECT_TRUE(first.precedes(second));
}

TEST(SKPSyncObject, SortingPlacesBySectionThenOrderOrByTheDocumentKeepingTiesInPlace) {
    struct Case {
        const char* name;
        std::vector<json> kitSide;                                       // Plimo's records, labelled
        std::vector<std::pair<std::string, std::int64_t>> documentSide;  // document id, document order
        std::vector<std::string> expected;
    };
    const auto record = [](const char* label, int section, int order) {
        return json{{"label", label}, {"section_display_order", section}, {"display_order", order}};
    };
    // Kit objects go by section, then order: section 1 gives d at 0, then b, c and f, which tie at
    // 5 and keep their input order; section 2 gives e at 0 and a at 1. For document objects, q at
    // -1 stays ahead of s at -7, so negative orders count as equal and come before r at 2 and p at
    // 3.
    const std::vector<Case> cases = {
        {"kit objects",
         {record("a", 2, 1), record("b", 1, 5), record("c", 1, 5), record("d", 1, 0), record("e", 2, 0),
          record("f", 1, 5)},
         {},
         {"d", "b", "c", "f", "e", "a"}},
        {"document objects", {}, {{"p", 3}, {"q", -1}, {"r", 2}, {"s", -7}}, {"q", "s", "r", "p"}},
    };
    for (const Case& c : cases) {
        SyncObjectList objects;
        for (const json& plimoRecord : c.kitSide) {
            objects.push_back(std::make_shared<SKPSyncObject>(SKPSyncObject::withPlimoData(plimoRecord)));
        }
        for (const auto& [documentID, order] : c.documentSide) {
            objects.push_back(std::make_shared<SKPSyncObject>(
                SKPSyncObject::withSketchObject(documentID, {{"sync_id", kID}}, json::object())));
            objects.back()->setSkOrder(order);
        }
        sortSyncObjects(objects);
        std::vector<std::string> sorted;
        for (const auto& object : objects) {
            // An object made from a document is named by its document id. One made from a Plimo
            // record has none, so its label is used instead.
            sorted.push_back(object->object() ? *object->object() : object->plimoJSON().value("label", ""));
        }
        EXPECT_EQ(sorted, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace skp
