/*
 * Tests the object graph, its form in a file and the migration between two versions of a model.
 * Fixture objects are written to a store in a temporary directory and read back as a read-only
 * graph, which must be opened with the model version it was written with. A migration step reads a
 * store of version 1, applies mappings and policies and writes a store of version 2, which the
 * tests then open and inspect. The migration manager records which destination object came from
 * which source object under which mapping, and is also tested on its own with two graphs in
 * memory.
 */
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "Platform/Store/EntityMigrationPolicy.hpp"
#include "Platform/Store/GraphMigrationStep.hpp"
#include "Platform/Store/GraphStoreFile.hpp"
#include "Platform/Store/MigrationManager.hpp"
#include "Platform/Store/ObjectGraph.hpp"

#include "tests/support/GraphFixture.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo::test {
namespace {

using nlohmann::json;

// Version 1: notes in folders, a note a sub-entity of "Entry". Version 2 drops
// "legacy" and adds "pinned" (default false) and "words".
std::shared_ptr<const GraphModel> notesModel(int version) {
    // Builds a new model on each call, so a store is written and read with separate instances;
    // what has to agree is the version and the contents, not the pointer.
    auto model = std::make_shared<GraphModel>(version);
    // Names "Entry" as its target before that entity is declared, and gives "folder" as the
    // inverse, which has to match the toOne declared below.
    model->entity("Folder").attribute("id", AttributeType::text).toMany("entries", "Entry", "folder");
    GraphEntity& entry = model->entity("Entry");
    entry.attribute("id", AttributeType::text)
        .attribute("title", AttributeType::text, "untitled")
        .attribute("size", AttributeType::integer)
        .attribute("ratio", AttributeType::real)
        .attribute("done", AttributeType::boolean)
        .attribute("at", AttributeType::date)
        .attribute("blob", AttributeType::binary)
        .toOne("folder", "Folder", "entries");
    if (version == 1) {
        entry.attribute("legacy", AttributeType::text);
    } else {
        entry.attribute("pinned", AttributeType::boolean, false).attribute("words", AttributeType::integer);
    }
    // As a sub-entity, a note also has the attributes and the folder of "Entry"; only the body is
    // its own.
    model->entity("Note", "Entry").attribute("body", AttributeType::text);
    // Comes last, when both ends of the relationship and the sub-entity have been declared.
    model->finalize();
    return model;
}

// The objects differ on purpose: "n1" sets its title to null while "e" leaves it out, which should
// give null and the default respectively. The size of "n2" is 2^53 + 1, an integer that a double
// cannot hold.
const json kNotes = json::parse(R"([
    {"ref": "f", "entity": "Folder", "attrs": {"id": "f"}},
    {"ref": "n1", "entity": "Note", "attrs": {"id": "n1", "title": null, "size": 3, "ratio": 0.5, "done": true,
        "at": {"$date": 60}, "blob": {"$bytes": "AAEC"}, "legacy": "x", "body": "hello"}, "rels": {"folder": "f"}},
    {"ref": "n2", "entity": "Note", "attrs": {"id": "n2", "size": 9007199254740993}, "rels": {"folder": "f"}},
    {"ref": "e", "entity": "Entry", "attrs": {"id": "e", "done": false}, "rels": {"folder": "f"}}
])");

TEST(GraphStoreFile, KeepsEveryKindEntityAndRelationshipThroughAFile) {
    TempDir dir;
    writeFixtureStore(notesModel(1), kNotes, dir / "notes.sqlite");
    const auto graph = readGraphStore(notesModel(1), dir / "notes.sqlite");
    // The fetch names the parent entity, yet the object found still reports its own entity,
    // "Note".
    const GraphObject* n1 = graph->fetchEqual("Entry", "id", "n1").at(0);
    EXPECT_EQ(n1->entityName(), "Note");
    EXPECT_TRUE(n1->value("title").isNull()) << "null stays apart from the default";
    EXPECT_EQ(graph->fetchEqual("Entry", "id", "e").at(0)->value("title"), Value("untitled"));
    EXPECT_EQ(n1->value("size").kind(), Value::Kind::integer);
    EXPECT_EQ(n1->value("ratio"), Value(0.5));
    // The kind is checked because a stored true could come back as the integer 1.
    EXPECT_EQ(n1->value("done").kind(), Value::Kind::boolean);
    EXPECT_EQ(n1->value("at"), dateValue(60));
    EXPECT_EQ(n1->value("blob"), Value(Binary{0, 1, 2}));
    // A detour through a double, in the JSON or in the file, would round this to 9007199254740992.
    EXPECT_EQ(graph->fetchEqual("Entry", "id", "n2").at(0)->value("size"), Value(9007199254740993));
    const GraphObject* folder = graph->fetch("Folder").at(0);
    EXPECT_EQ(folder->objects("entries").size(), 3u);
    // Compares addresses: within a graph the relationship leads to the same object that a fetch
    // returns.
    EXPECT_EQ(n1->object("folder"), folder);
    EXPECT_EQ(graph->count("Entry"), 3u) << "a fetch of an entity includes its sub-entities";
    EXPECT_EQ(graph->count("Note"), 2u);
    EXPECT_THROW(graph->fetch("Nothing"), std::invalid_argument);
    EXPECT_THROW(graph->fetch("Note").at(0)->set("body", "changed"), std::logic_error) << "the source is read-only";
    EXPECT_THROW(readGraphStore(notesModel(2), dir / "notes.sqlite"), std::runtime_error) << "another version";
}

// Skips the note "n2" and every object of a mapping without destination entity.
class SkippingPolicy : public EntityMigrationPolicy {
public:
    void createDestinationInstances(GraphObject& source, EntityMapping& mapping, MigrationManager& manager) override {
        if (source.value("id") == Value("n2")) {
            // Returning without calling the base leaves "n2" with no destination object, so
            // relationships that pointed to it have nothing to lead to.
            return;
        }
        EntityMigrationPolicy::createDestinationInstances(source, mapping, manager);
    }
};

TEST(GraphMigrationStep, CarriesValuesByNameAndLeavesSkippedObjectsOut) {
    TempDir dir;
    writeFixtureStore(notesModel(1), kNotes, dir / "v1.sqlite");
    MigrationPolicyRegistry policies;
    policies.add("Test.SkippingPolicy", [] { return std::make_unique<SkippingPolicy>(); });
    // The inferred mappings are named after both entities, as in "NoteToNote". The loop below
    // takes them by reference, so its edits reach the step.
    MappingModel mappings = inferMappingModel(*notesModel(1), *notesModel(2));
    for (EntityMapping& mapping : mappings) {
        if (mapping.name == "NoteToNote") {
            mapping.policyClassName = "Test.SkippingPolicy";
            // "words" exists only in version 2, so its value has to be computed. The body "hello"
            // gives 5, and a note without text gives 0 because text() is tested before it is used.
            mapping.attributeValues.emplace_back("words", [](const GraphObject& note, MigrationManager&) {
                return Value(
                    static_cast<std::int64_t>(note.value("body").text() ? note.value("body").text()->size() : 0));
            });
        }
        if (mapping.name == "EntryToEntry") {
            // Without a destination entity this mapping produces nothing, so the plain entry "e"
            // is dropped while notes go through their own mapping.
            mapping.destinationEntityName.reset();
        }
    }
    // The registry is passed by address and is looked up by the policy's name, so it has to stay
    // alive while the step runs.
    GraphMigrationStep step(notesModel(1), notesModel(2), mappings, &policies);
    MigrationManager manager(1, 2);
    step.migrate(dir / "v1.sqlite", dir / "v2.sqlite", manager);

    const auto graph = readGraphStore(notesModel(2), dir / "v2.sqlite");
    // Of the three entries in the source only "n1" is left. ASSERT, because the checks below take
    // the first note without testing that there is one.
    ASSERT_EQ(graph->count("Entry"), 1u) << "n2 was skipped, and the entry mapping makes nothing";
    const GraphObject* note = graph->fetch("Note").at(0);
    EXPECT_EQ(note->value("title"), Value("untitled")) << "a null source value leaves the default";
    EXPECT_EQ(note->value("pinned"), Value(false)) << "a new attribute starts at its default";
    EXPECT_FALSE(note->hasProperty("legacy"));
    EXPECT_EQ(note->value("words"), Value(5)) << "the mapping's own value";
    EXPECT_EQ(note->value("body"), Value("hello"));
    EXPECT_EQ(graph->fetch("Folder").at(0)->objects("entries").size(), 1u)
        << "relationships that led to skipped objects are empty";
    EXPECT_EQ(note->object("folder"), graph->fetch("Folder").at(0));
}

TEST(GraphMigrationStep, RefusesAPolicyClassNobodyRegistered) {
    TempDir dir;
    writeFixtureStore(notesModel(1), kNotes, dir / "v1.sqlite");
    MappingModel mappings = inferMappingModel(*notesModel(1), *notesModel(2));
    mappings.front().policyClassName = "Test.Missing";
    MigrationPolicyRegistry policies;
    GraphMigrationStep step(notesModel(1), notesModel(2), mappings, &policies);
    MigrationManager manager(1, 2);
    // An unknown policy stops the migration. The step is built outside this check, so the error
    // has to come from migrate() and not from the constructor.
    EXPECT_THROW(step.migrate(dir / "v1.sqlite", dir / "v2.sqlite", manager), std::runtime_error);
}

TEST(MigrationManager, AssociationsAnswerByMappingInTheOrderMadeAndOnlyForTheirOwnGraph) {
    auto source = graphFromFixture(notesModel(1), kNotes);
    ObjectGraph destination(notesModel(2));
    MigrationManager manager(1, 2);
    manager.setContexts(source.get(), &destination);
    GraphObject* n1 = source->fetchEqual("Entry", "id", "n1").at(0);
    GraphObject* n2 = source->fetchEqual("Entry", "id", "n2").at(0);
    GraphObject& first = destination.insert("Note");
    GraphObject& second = destination.insert("Note");
    GraphObject& split = destination.insert("Entry");
    manager.associate(*n1, first, "NoteToNote");
    manager.associate(*n1, split, "NoteToEntry");  // one source, two mappings
    manager.associate(*n2, second, "NoteToNote");
    manager.associate(*n1, second, "NoteToNote");  // a destination made of two sources

    using Objects = std::vector<GraphObject*>;
    // Sources are answered in the order given: "n2" yields second, then "n1" yields first and
    // second in the order they were associated. The split object belongs to another mapping and is
    // left out.
    EXPECT_EQ(manager.destinationInstances("NoteToNote", {n2, n1}), (Objects{&second, &first, &second}));
    EXPECT_EQ(manager.destinationsOf(*n1), (Objects{&first, &split, &second}));
    // "n2" comes first because it was associated with this destination before "n1" was.
    EXPECT_EQ(manager.sourceInstances("NoteToNote", {&second}), (Objects{n2, n1}));
    EXPECT_EQ(manager.sourceInstances("NoteToEntry", {&second, &split}), (Objects{n1}));
    // second appears twice, once for each association; duplicates are not merged.
    EXPECT_EQ(manager.destinationsOfMapping("NoteToNote"), (Objects{&first, &second, &second}));
    EXPECT_TRUE(manager.destinationInstances("FolderToFolder", {n1}).empty());
    // An object of the other graph is no key here, whatever its place in its own.
    EXPECT_TRUE(manager.destinationsOf(first).empty());
    EXPECT_TRUE(manager.sourceInstances("NoteToNote", {n1}).empty());

    // `first` must not be used after this. The manager leaves the removed object out of its
    // answers, while the other destination of "n1" remains.
    destination.remove(first);
    EXPECT_EQ(manager.destinationInstances("NoteToNote", {n1}), Objects{&second}) << "deleted ones are left out";
    manager.setContexts(nullptr, nullptr);
    // Detaching the graphs also drops the associations, so no pointers into them are handed out
    // any more.
    EXPECT_TRUE(manager.destinationsOfMapping("NoteToNote").empty());
}

TEST(ObjectGraph, KeepsInversesAndNullifiesOnDelete) {
    auto graph = graphFromFixture(notesModel(1), kNotes);
    GraphObject& folder = *graph->fetch("Folder").at(0);
    GraphObject& other = graph->insert("Folder");
    GraphObject& note = *graph->fetchEqual("Note", "id", "n1").at(0);
    // Setting the to-one side moves the note on both to-many sides: the old folder goes from 3
    // entries to 2, and the new one gets its first.
    note.setObject("folder", &other);
    EXPECT_EQ(folder.objects("entries").size(), 2u);
    EXPECT_EQ(other.objects("entries"), std::vector<GraphObject*>{&note});
    graph->remove(other);
    // Deleting a folder clears the note's reference and keeps the note itself.
    EXPECT_EQ(note.object("folder"), nullptr);
    EXPECT_EQ(graph->count("Folder"), 1u);
    note.set("id", "renamed");
    EXPECT_TRUE(graph->fetchEqual("Entry", "id", "n1").empty()) << "the index follows changes";
    EXPECT_EQ(graph->fetchEqual("Entry", "id", "renamed").at(0), &note);
    EXPECT_EQ(valueAtPath(*graph->fetchEqual("Entry", "id", "e").at(0), "folder.id"), Value("f"));
    // A path across an empty relationship ends in null instead of failing, while setting a
    // property the model does not have throws.
    EXPECT_TRUE(valueAtPath(note, "folder.id").isNull());
    EXPECT_THROW(note.set("nothing", 1), std::invalid_argument);
}

}  // namespace
}  // namespace plimo::test
