// Reading catalog items back from pasteboards, and pasteboards and drags as the
// sources of imports, hostile content included.
#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

#include "Platform/Pasteboard/MemoryDrag.hpp"
#include "Platform/Pasteboard/MemoryPasteboard.hpp"
#include "Platform/Store/ObjectURI.hpp"
#include "Platform/Store/PersistentStore.hpp"
#include "PlimoCore/Import/AssetImport.hpp"
#include "PlimoCore/Import/ItemPasteboardItem.hpp"
#include "PlimoCore/Import/PasteboardItems.hpp"
#include "PlimoCore/Import/SupportingItemPaseboardItem.hpp"
#include "PlimoCore/Models/General/PasteboardType.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "tests/support/KitFixture.hpp"

namespace plimo::test {
namespace {

using Type = PasteboardType;

// Wraps the given JSON as a pasteboard item that carries nothing but the catalog item type. The
// value may have any shape, so malformed entries can be built with it too.
PasteboardItem entry(const nlohmann::json& list) {
    PasteboardItem item;
    item.setValue(Type::plimoItem, list);
    return item;
}

// Gives "none" when there is no list and an empty text for a list without items, so the two
// results stay distinct in comparisons. Two items "N" and "H" give "N,H".
std::string ids(const std::optional<std::vector<std::shared_ptr<Item>>>& items) {
    if (!items) {
        return "none";
    }
    std::string text;
    for (const auto& item : *items) {
        text += (text.empty() ? "" : ",") + item->id();
    }
    return text;
}

// Flattens the sources of an import into one line in their order, parted by "; ", so that kind,
// value, number and order are checked in one comparison. No sources give an empty text.
std::string sources(const AssetImport& job) {
    std::string text;
    for (const auto& source : job.sources()) {
        text += (text.empty() ? "" : "; ") + describe(source);
    }
    return text;
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class PasteboardImportTest : public KitFixture {
protected:
    // Tries the main writer first and takes the supporting writer only for items the main one
    // refuses, so the list has one writer per item, in the order given.
    std::vector<std::shared_ptr<PasteboardWriter>> writersOf(std::initializer_list<std::shared_ptr<Item>> items) {
        std::vector<std::shared_ptr<PasteboardWriter>> writers;
        for (const auto& item : items) {
            if (auto writer = ItemPasteboardItem::make(item)) {
                writers.push_back(writer);
            } else {
                writers.push_back(SupportingItemPaseboardItem::make(item));
            }
        }
        return writers;
    }

    MemoryPasteboard pasteboard;
};

TEST_F(PasteboardImportTest, WritersOfTheSameContextAreTakenWithoutAFetch) {
    auto note = makeItem(*draft, "N", ItemType::inlineNote);
    auto heading = makeItem(*draft, "H", ItemType::heading);  // its writer gives no item entry
    ASSERT_TRUE(pasteboard.writeObjects(writersOf({note, heading})));
    // The reader is the context the writers' items belong to, so the items are taken from the
    // writers themselves. That is why the heading is found here although it has no entry to read.
    const auto found = pasteboardItems(pasteboard, &main());
    EXPECT_EQ(ids(found), "N,H");
    // Compares pointers: the very same object comes back, not a second one fetched for the same
    // record.
    EXPECT_EQ(found->front(), note);

    // Another context reads the entries' "uri"; the heading has none to read. It is
    // a main-queue context too: the writers are asked on the main thread.
    main().save();
    // A second context over the same store. It cannot use the first context's objects, so it has
    // to look them up by their entries.
    const auto other = ObjectContext::make(main().sharedStore(), ObjectContext::ConcurrencyType::mainQueue);
    const auto read = pasteboardItems(pasteboard, other.get());
    EXPECT_EQ(ids(read), "N");
    EXPECT_EQ(read->front()->managedObjectContext(), other.get());
    // The object belongs to the other context but stands for the same stored record, which the
    // equal object IDs show.
    EXPECT_EQ(read->front()->objectID(), note->objectID());
}

TEST_F(PasteboardImportTest, EntriesResolveByURIThenByDraftID) {
    auto kept = makeItem(*draft, "K", ItemType::inlineNote);
    auto gone = makeItem(*draft, "G", ItemType::inlineNote);
    auto released = makeVersion("K1", 3);
    // Shares the ID "K" with the draft's item but sits in version 3, so a lookup by ID alone could
    // pick the wrong one.
    auto later = makeItem(*released, "K", ItemType::inlineNote);  // same id, not the draft
    main().save();
    // The address is taken while the item still exists; after the deletion and save it leads to
    // nothing.
    const std::string goneURI = uriRepresentation(main().store(), gone->objectID());
    main().deleteObject(*gone);
    main().save();
    auto otherStore = PersistentStore::openInMemory(currentModel());
    // Built with the UUID of a separate in-memory store, so the address is well formed but does
    // not belong to the store being read.
    const std::string foreignURI = "plimo-object://" + otherStore->uuid() + "/Item/p1";

    // Only the first of the six entries gives an item. Its address belongs elsewhere, so the ID
    // "K" is used. The second address belongs to this store, so its failure is final and its ID is
    // not tried. The rest have an unknown ID, no keys, an array in place of an object, and a
    // number in place of an address; all are skipped.
    ASSERT_TRUE(pasteboard.writeItems({
        entry({{"uri", foreignURI}, {"uuid", "K"}}),  // another store: the draft item by id
        entry({{"uri", goneURI}, {"uuid", "K"}}),     // a stale uri: logged, no id fallback
        entry({{"uuid", "missing"}}),
        entry(nlohmann::json::object()),
        entry(nlohmann::json::array({1})),
        entry({{"uri", 5}}),
    }));
    background().performAndWait([&] {
        const std::size_t mark = loggedCount();
        const auto read = pasteboardItems(pasteboard, &background());
        EXPECT_EQ(ids(read), "K");
        // Looked up in the reader's own context.
        EXPECT_EQ(read->front()->managedObjectContext(), &background());
        // Version number 0 is the draft, so the item "K" of version 3 was not taken.
        EXPECT_EQ(read->front()->versionNumber(), 0);
        const auto logged = loggedSince(mark);
        // Exactly one line is expected, for the deleted item. The address of the other store is no
        // failed fetch and must not be logged as one.
        EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                                [](const std::string& line) {
                                    return line.starts_with("Unable to fetch item by pasteboard uri ");
                                }),
                  1);
    });
    (void)later;
}

TEST_F(PasteboardImportTest, ManyEntriesByURIComeBackInOrderWithEachStaleOneLogged) {
    // A selection pasted into another context: its entries are read together, yet
    // come back in pasteboard order, repeats kept, as the objects of that context.
    std::vector<std::shared_ptr<Item>> made;
    for (const char* id : {"A", "B", "C", "D"}) {
        made.push_back(makeItem(*draft, id, ItemType::inlineNote));
    }
    main().save();
    const auto uri = [&](const Item& item) { return uriRepresentation(main().store(), item.objectID()); };
    // D's address is kept before D is deleted, to put a stale entry in the middle of the others.
    const std::string goneURI = uri(*made[3]);
    main().deleteObject(*made[3]);
    main().save();
    // The order written is C, the deleted D, A, C again, B. With D left out the result must read
    // "C,A,C,B".
    ASSERT_TRUE(pasteboard.writeItems({entry({{"uri", uri(*made[2])}}), entry({{"uri", goneURI}}),
                                       entry({{"uri", uri(*made[0])}}), entry({{"uri", uri(*made[2])}}),
                                       entry({{"uri", uri(*made[1])}})}));
    background().performAndWait([&] {
        // B is loaded in advance and held, so the read has to mix an object the context already
        // has with those it must still fetch.
        const auto held = background().existingObject(made[1]->objectID());  // already in the context
        const std::size_t mark = loggedCount();
        const auto read = pasteboardItems(pasteboard, &background());
        // Stops the test on a wrong result, since the checks below use the first, third and last
        // items.
        ASSERT_EQ(ids(read), "C,A,C,B");
        for (const auto& item : *read) {
            EXPECT_EQ(item->managedObjectContext(), &background());
        }
        // Both entries for C lead to one object, as a context keeps a single instance for each
        // record.
        EXPECT_EQ(read->front(), (*read)[2]);
        EXPECT_EQ(read->back(), held);
        const auto logged = loggedSince(mark);
        EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                                [](const std::string& line) {
                                    return line.starts_with("Unable to fetch item by pasteboard uri ");
                                }),
                  1);
    });
}

TEST_F(PasteboardImportTest, ForeignContentGivesNoneNotAnEmptyList) {
    // With nothing on the pasteboard the answer is no list at all, which ids() shows as "none" and
    // not as an empty text.
    EXPECT_EQ(ids(pasteboardItems(pasteboard, &main())), "none");
    PasteboardItem image;
    image.setData(Type::png, {1, 2});
    // An entry of the right type whose ID matches no item does not turn the answer into an empty
    // list either.
    ASSERT_TRUE(pasteboard.writeItems({image, entry({{"uuid", "nobody"}})}));
    EXPECT_EQ(ids(pasteboardItems(pasteboard, &main())), "none");
}

TEST_F(PasteboardImportTest, TheBestTypeDecidesWhatIsAdded) {
    auto note = makeItem(*draft, "N", ItemType::inlineNote);
    main().save();
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>";
    PasteboardItem png;
    png.setData(Type::png, {0x89, 'P', 'N', 'G'});
    const auto text = [](std::string value) { return PasteboardItem::withString(std::move(value)); };
    // Builds an item with a single value under a freely chosen type, which allows pairs the
    // ready-made helpers would not produce, such as a file address under the plain URL type.
    const auto typed = [](std::string_view type, PasteboardValue value) {
        PasteboardItem item;
        item.setValue(type, std::move(value));
        return item;
    };
    struct Case {
        const char* name;
        std::vector<PasteboardItem> items;
        std::string sources;
        std::string items_;
        std::string log;  // a line that must be logged; "" for no warning at all
    };
    // One kind of content is taken per import, so when a row offers several, the others leave no
    // trace. Catalog items beat a PNG, colours in text beat a PNG, and a list of file names beats
    // the single file URL. "#FF0000,#00FF00" is split at the comma into two colours, and "%20" in
    // a file URL becomes a blank in the path.
    const Case cases[] = {
        {"items win over their png", {entry({{"uuid", "N"}}), png}, "", "N", ""},
        {"hex colours win over png",
         {png, text("#FF0000,#00FF00")},
         "color 1.0 0.0 0.0 1.0; color 0.0 1.0 0.0 1.0",
         "",
         ""},
        {"file-name list",
         {typed(Type::fileName, PasteboardFileURL{"file:///a.png"}),
          typed(Type::fileNames, nlohmann::json::array({"/a.png", "/b c.svg"}))},
         "url /a.png; url /b c.svg",
         "",
         ""},
        {"file url as url", {typed(Type::url, std::string("file:///tmp/a%20b.png"))}, "url /tmp/a b.png", "", ""},
        {"web url as url",
         {typed(Type::url, std::string("https://example.com/a.png"))},
         "",
         "",
         "Couldn't read pasteboard data public.url"},
        {"png data", {png}, "data png 4 bytes", "", ""},
        {"svg as text", {text(svg)}, "data svg " + std::to_string(svg.size()) + " bytes", "", ""},
        {"one word", {text("logo")}, "", "", "Couldn't read pasteboard data public.utf8-plain-text"},
        {"not xml", {text("two words")}, "", "", "Unable to make an item from pasteboard string: two words"},
        {"empty", {}, "", "", "No supported type found on pasteboard []"},
        {"no preferred type",
         {typed("public.html", std::string("<b>x</b>"))},
         "",
         "",
         "No supported type found on pasteboard [\"public.html\"]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from an empty pasteboard, so no type from the row before can take part
        // in the choice.
        pasteboard.clearContents();
        ASSERT_TRUE(pasteboard.writeItems(c.items));
        const std::size_t mark = loggedCount();
        const AssetImport job(pasteboard);
        EXPECT_EQ(sources(job), c.sources);
        // The import holds a plain list, so an empty one is turned into nullopt to compare as
        // "none".
        EXPECT_EQ(ids(job.items.empty() ? std::nullopt : std::optional(job.items)),
                  c.items_.empty() ? "none" : c.items_);
        const auto logged = loggedSince(mark);
        if (c.log.empty()) {
            // For rows without an expected line only the message about unreadable data is ruled
            // out; other log lines may appear.
            EXPECT_FALSE(std::any_of(logged.begin(), logged.end(), [](const std::string& line) {
                return line.starts_with("Couldn't read pasteboard data");
            }));
        } else {
            EXPECT_TRUE(contains(logged, c.log)) << testing::PrintToString(logged);
        }
    }
}

TEST_F(PasteboardImportTest, HostileContentAddsNothing) {
    const std::filesystem::path secret = folder / "secret.txt";
    // The file really exists and can be read, so if the external entity were resolved its text
    // would be there to find.
    writeFile(secret, "TOP-SECRET");
    const std::string external = "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY x SYSTEM 'file://" + secret.string() +
                                 "'>]><svg xmlns='http://www.w3.org/2000/svg'>&x;</svg>";
    // Entities nested in one another: b is ten times a, and c ten times b, so the single reference
    // to c stands for a hundred copies of "lol".
    const std::string laughs =
        "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY a 'lol'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
        "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'>]><svg>&c;</svg>";
    const std::string parameter = "<!DOCTYPE svg [<!ENTITY % p SYSTEM 'http://example.com/x'> %p;]><svg/>";
    std::string huge(100 * 1024 * 1024, 'a');
    huge.replace(0, 5, "<svg>");
    // The opening tag replaces the first five characters and the closing tag the last six, so the
    // text looks like markup at both ends and its length stays at 100 MB.
    huge.replace(huge.size() - 6, 6, "</svg>");
    PasteboardItem wrongList;
    wrongList.setValue(Type::fileName, PasteboardFileURL{"file:///a.png"});
    // The list type holds an object where an array belongs. The valid file URL beside it is not
    // used as a substitute, because the expected result is no source at all.
    wrongList.setValue(Type::fileNames, nlohmann::json{{"a", "/a.png"}});
    PasteboardItem svgData;
    svgData.setData(Type::svg, std::vector<std::uint8_t>(external.begin(), external.end()));
    struct Case {
        const char* name;
        PasteboardItem item;
    };
    const Case cases[] = {
        {"external entity", PasteboardItem::withString(external)},
        {"external entity as svg data", svgData},
        {"billion laughs", PasteboardItem::withString(laughs)},
        {"parameter entity", PasteboardItem::withString(parameter)},
        {"invalid utf-8", PasteboardItem::withString("<svg>\xC3\x28</svg>")},
        {"file-name list of the wrong shape", wrongList},
        {"100 MB of text", PasteboardItem::withString(huge)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pasteboard.clearContents();
        // The content does reach the pasteboard; it is the import that has to turn it down.
        ASSERT_TRUE(pasteboard.writeItems({c.item}));
        const std::size_t mark = loggedCount();
        const auto started = std::chrono::steady_clock::now();
        const AssetImport job(pasteboard);
        // A generous limit, meant to catch processing that runs away on the large or nested texts
        // and not to measure speed.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
        EXPECT_EQ(sources(job), "");
        EXPECT_TRUE(job.items.empty());
        // Log lines are checked as well as the import: none may repeat the file's text, and each
        // must stay under 1,000 characters, so rejected content cannot be logged at full length.
        for (const std::string& line : loggedSince(mark)) {
            EXPECT_EQ(line.find("TOP-SECRET"), std::string::npos);
            EXPECT_LT(line.size(), 1000U);
        }
    }
}

TEST_F(PasteboardImportTest, OneDragGivesOneImport) {
    MemoryDrag first(41);
    ASSERT_TRUE(first.contents().setString("#FF0000"));
    // The first call reads the drag's contents and builds the import. The drag's number 41 becomes
    // the identifier "41".
    const auto job = AssetImport::from(first);
    EXPECT_EQ(job->identifier, "41");
    EXPECT_EQ(sources(*job), "color 1.0 0.0 0.0 1.0");
    ASSERT_TRUE(first.contents().setString("#00FF00"));  // read once per drag: later content is not seen
    // The second call for the same drag returns the same object and not an equal one, so the red
    // colour stays its only source although the drag now holds green.
    EXPECT_EQ(AssetImport::from(first), job);
    EXPECT_EQ(job->sources().size(), 1U);

    MemoryDrag next(42);
    const auto nextJob = AssetImport::from(next);
    // A drag with another number gets an import of its own, so nothing from the earlier drag is
    // carried over.
    EXPECT_NE(nextJob, job);
    EXPECT_EQ(nextJob->identifier, "42");
    EXPECT_TRUE(nextJob->sources().empty());
    // An import without sources is kept for its drag just like a filled one; being empty does not
    // cause a second read.
    EXPECT_EQ(AssetImport::from(next), nextJob);
}

}  // namespace
}  // namespace plimo::test
