// The migration graph's relationships: inverses kept in step and to-many order kept
// as links come and go, for short lists and for long ones that index their members.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Store/ObjectGraph.hpp"

namespace plimo::test {
namespace {

std::shared_ptr<const GraphModel> foldersModel() {
    auto model = std::make_shared<GraphModel>(1);
    model->entity("Folder").attribute("id", AttributeType::text).toMany("notes", "Note", "folder");
    model->entity("Note").attribute("id", AttributeType::text).toOne("folder", "Folder", "notes");
    model->finalize();
    return model;
}

std::vector<std::string> ids(const std::vector<GraphObject*>& objects) {
    std::vector<std::string> found;
    for (const GraphObject* object : objects) {
        found.push_back(*object->value("id").text());
    }
    return found;
}

// Links `count` notes to `folder` by their to-one side, as a migration does.
std::vector<GraphObject*> addNotes(ObjectGraph& graph, GraphObject& folder, int count) {
    std::vector<GraphObject*> notes;
    for (int i = 0; i < count; ++i) {
        GraphObject& note = graph.insert("Note");
        note.set("id", "n" + std::to_string(i));
        note.setObject("folder", &folder);
        notes.push_back(&note);
    }
    return notes;
}

TEST(ObjectGraph, ToManyKeepsItsOrderAsLinksComeAndGoAtAnyLength) {
    for (const int count : {3, 40, 2000}) {
        SCOPED_TRACE(count);
        ObjectGraph graph(foldersModel());
        GraphObject& first = graph.insert("Folder");
        GraphObject& second = graph.insert("Folder");
        std::vector<GraphObject*> notes = addNotes(graph, first, count);
        std::vector<std::string> expected = ids(notes);
        EXPECT_EQ(ids(first.objects("notes")), expected);

        first.addObject("notes", notes.back());  // a member already: stays where it is
        notes[1]->setObject("folder", &second);  // leaves the first folder's list
        graph.remove(*notes[0]);
        expected.erase(expected.begin(), expected.begin() + 2);
        EXPECT_EQ(ids(first.objects("notes")), expected);
        EXPECT_EQ(ids(second.objects("notes")), std::vector<std::string>{"n1"});
        notes[2]->setObject("folder", &first);  // the folder it has: keeps its place
        EXPECT_EQ(ids(first.objects("notes")), expected);

        // Removing every other note, then linking one back: it comes last.
        std::vector<std::string> kept;
        for (std::size_t i = 2; i < notes.size(); ++i) {
            if (i % 2 == 0) {
                notes[i]->setObject("folder", nullptr);
            } else {
                kept.push_back(*notes[i]->value("id").text());
            }
        }
        notes[2]->setObject("folder", &first);
        kept.push_back("n2");
        EXPECT_EQ(ids(first.objects("notes")), kept);
        for (GraphObject* note : first.objects("notes")) {
            EXPECT_EQ(note->object("folder"), &first);
        }
        EXPECT_EQ(graph.count("Note"), static_cast<std::size_t>(count - 1));
    }
}

TEST(ObjectGraph, DeletingManyObjectsLeavesEveryFetchAndIndex) {
    ObjectGraph graph(foldersModel());
    GraphObject& folder = graph.insert("Folder");
    const std::vector<GraphObject*> notes = addNotes(graph, folder, 1000);
    EXPECT_EQ(graph.fetchEqual("Note", "id", "n999").size(), 1u);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (i % 10 != 0) {
            graph.remove(*notes[i]);
        }
    }
    EXPECT_EQ(graph.count("Note"), 100u);
    EXPECT_EQ(folder.objects("notes").size(), 100u);
    EXPECT_TRUE(graph.fetchEqual("Note", "id", "n999").empty());
    EXPECT_EQ(graph.fetchEqual("Note", "id", "n990").size(), 1u);
    EXPECT_EQ(ids(graph.fetch("Note", {}, 2)), (std::vector<std::string>{"n0", "n10"}));
}

TEST(ObjectGraph, SubEntitiesKeepInverseOfInheritedAndOwnRelationships) {
    auto model = std::make_shared<GraphModel>(1);
    model->entity("Folder").toMany("entries", "Entry", "folder");
    model->entity("Tag").toMany("notes", "Note", "tag");
    model->entity("Entry").attribute("id", AttributeType::text).toOne("folder", "Folder", "entries");
    model->entity("Note", "Entry").toOne("tag", "Tag", "notes");
    model->finalize();
    ObjectGraph graph(model);
    GraphObject& first = graph.insert("Folder");
    GraphObject& second = graph.insert("Folder");
    GraphObject& tag = graph.insert("Tag");
    GraphObject& note = graph.insert("Note");
    note.set("id", "n");

    note.setObject("tag", &tag);
    first.addObject("entries", &note);
    EXPECT_EQ(note.object("folder"), &first);
    EXPECT_EQ(tag.objects("notes"), std::vector<GraphObject*>{&note});
    note.setObject("folder", &second);
    EXPECT_TRUE(first.objects("entries").empty());
    EXPECT_EQ(second.objects("entries"), std::vector<GraphObject*>{&note});
    graph.remove(tag);
    EXPECT_EQ(note.object("tag"), nullptr);
    EXPECT_EQ(note.object("folder"), &second) << "removing the tag leaves the other relationship";
}

// Freezing drops what only changes need (indexes made for look-ups, the positions
// long lists keep of their members): what the graph answers stays the same.
TEST(ObjectGraph, AFrozenGraphAnswersAsBeforeAtAnyListLength) {
    for (const int count : {3, 40}) {
        SCOPED_TRACE(count);
        ObjectGraph graph(foldersModel());
        GraphObject& folder = graph.insert("Folder");
        std::vector<GraphObject*> notes = addNotes(graph, folder, count);
        EXPECT_EQ(graph.fetchEqual("Note", "id", "n1").size(), 1u);  // an index made before
        notes[1]->setObject("folder", nullptr);                      // a hole in a long list
        std::vector<std::string> expected = ids(notes);
        expected.erase(expected.begin() + 1);

        graph.freeze();
        EXPECT_EQ(ids(folder.objects("notes")), expected);
        EXPECT_EQ(notes[0]->object("folder"), &folder);
        EXPECT_EQ(notes[1]->object("folder"), nullptr);
        EXPECT_EQ(graph.fetchEqual("Note", "id", "n1"), std::vector<GraphObject*>{notes[1]});
        EXPECT_THROW(notes[2]->set("id", "changed"), std::logic_error);
    }
}

TEST(ObjectGraph, GraphsMadeOneAfterAnotherKeepTheirOwnObjects) {
    // Large enough that each graph fills several blocks of memory, which a graph
    // that goes leaves to the graphs made after it.
    constexpr int kNotes = 20000;
    const auto expectIntact = [](const ObjectGraph& graph, int round) {
        EXPECT_EQ(graph.fetch("Note").size(), static_cast<std::size_t>(kNotes));
        for (const std::string id : {"n0", "n123", "n19999"}) {
            const std::vector<GraphObject*> found = graph.fetchEqual("Note", "id", id);
            ASSERT_EQ(found.size(), 1u) << id;
            EXPECT_EQ(found.front()->object("folder")->value("id"), Value("f" + std::to_string(round))) << id;
        }
    };
    std::unique_ptr<ObjectGraph> kept;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto graph = std::make_unique<ObjectGraph>(foldersModel());
        GraphObject& folder = graph->insert("Folder");
        folder.set("id", "f" + std::to_string(round));
        addNotes(*graph, folder, kNotes);
        expectIntact(*graph, round);
        if (kept) {
            expectIntact(*kept, round - 1);
        }
        kept = std::move(graph);  // the graph before goes while this one lives
    }
}

}  // namespace
}  // namespace plimo::test
