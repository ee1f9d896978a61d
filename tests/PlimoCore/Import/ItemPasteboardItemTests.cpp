// The pasteboard writers of catalog items: which types they offer, what each type
// gives when asked, and that nothing is made before a reader asks.
#include "PlimoCore/Import/ItemPasteboardItem.hpp"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/Store/ObjectURI.hpp"
#include "PlimoCore/ImageStore/ImageStore.hpp"
#include "PlimoCore/Import/SVGTextPasteboardItem.hpp"
#include "PlimoCore/Import/SupportingItemPaseboardItem.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoCore/Models/General/MetaKey.hpp"
#include "PlimoCore/Models/General/PasteboardType.hpp"
#include "PlimoCore/Utilities/FileURL.hpp"
#include "tests/PlimoCore/Import/PasteboardTestSupport.hpp"
#include "tests/support/FileSizeLimit.hpp"
#include "tests/support/KitFixture.hpp"

namespace plimo::test {
namespace {

using Type = PasteboardType;
namespace fs = std::filesystem;

// The default contents of a stored asset, and also the exact text expected back when its markup or
// its copied file is read.
constexpr const char* kSVG = "<svg xmlns='http://www.w3.org/2000/svg' width='6' height='5'/>";

// Reads in binary mode so the bytes arrive unchanged. A file that cannot be opened gives empty
// text, just like an empty file.
std::string contentsOf(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Copies the type names into owned strings, so a list can be compared directly with what
// writableTypes() returns.
std::vector<std::string> strings(std::initializer_list<std::string_view> types) { return {types.begin(), types.end()}; }

class ItemPasteboardItemTest : public KitFixture {
protected:
    // An asset item of the draft with the asset's file stored (downloaded).
    std::shared_ptr<Item> storedAsset(const std::string& id, AssetType type, const std::string& contents = kSVG) {
        auto item = placeAsset(*draft, id, "Logo " + id, type);
        // The file ID is built from the item's ID, for example "F1" for item "1". A later test
        // puts a PDF in the image cache under that same ID.
        item->asset()->setFileID("F" + id);
        storeFile(*item->asset(), contents);
        return item;
    }
    // The colour value lives in a separate object linked to the asset. No file is stored, so a
    // colour item never has a file to offer.
    std::shared_ptr<Item> colorAsset(const std::string& id) {
        auto item = placeAsset(*draft, id, "Red", AssetType::color);
        auto color = main().insertNewObject<Color>(Color::entityName);
        color->update(ColorValue(1, 0, 0, 1));
        color->setAsset(item->asset());
        return item;
    }
    std::shared_ptr<Item> note(const std::string& id, const std::optional<std::string>& content) {
        auto item = makeItem(*draft, id, ItemType::inlineNote);
        item->setContent(content);
        return item;
    }
    // Builds the address the same way a reader would see it, from the main context's store and the
    // item's object ID.
    std::string uriOf(const Item& item) { return uriRepresentation(main().store(), item.objectID()); }
};

TEST_F(ItemPasteboardItemTest, OfferedTypesFollowPreferredTypeSmartDragAndDownload) {
    auto svg = storedAsset("1", AssetType::svg);
    auto remote = placeAsset(*draft, "2", "Remote", AssetType::svg);
    auto color = colorAsset("3");
    auto unknown = placeAsset(*draft, "4", "Odd", AssetType::unknown);
    auto text = note("5", "hello");
    auto heading = makeItem(*draft, "6", ItemType::heading);
    // The full offer in its expected order, the item entry first and the file name last. The
    // comparison below is order-sensitive.
    const std::vector<std::string> all = {
        std::string(Type::plimoItem),        "public.svg-image", "com.adobe.pdf",
        "com.adobe.encapsulated-postscript", "public.png",       "public.utf8-plain-text",
        std::string(Type::fileName)};
    struct Case {
        const char* name;
        std::shared_ptr<Item> item;
        std::optional<FileCutType> preferred;
        std::optional<std::string> smartDrag;
        std::vector<std::string> types;
        std::optional<FileCutType> tempCut;
    };
    // A preferred type narrows the offer to that type. Without one, smart drag decides: unset
    // means on, and only the exact text "false" turns it off, leaving the asset's own type. The
    // file name is offered only when a file is stored, so the remote SVG and the colour lack it,
    // and they have no temporary cut either. Notes and headings offer plain text whatever type or
    // setting is given.
    const Case cases[] = {
        {"svg as pdf", svg, FileCutType::pdf, std::nullopt, strings({Type::plimoItem, Type::pdf, Type::fileName}),
         FileCutType::pdf},
        {"svg, smart drag on", svg, std::nullopt, std::nullopt, all, FileCutType::svg},
        {"svg, smart drag off", svg, std::nullopt, "false", strings({Type::plimoItem, Type::svg, Type::fileName}),
         FileCutType::svg},
        {"upper case stays on", svg, std::nullopt, "FALSE", all, FileCutType::svg},
        {"a digit stays on", svg, std::nullopt, "0", all, FileCutType::svg},
        {"not downloaded", remote, FileCutType::pdf, std::nullopt, strings({Type::plimoItem, Type::pdf}), std::nullopt},
        {"colour", color, FileCutType::pdf, std::nullopt, strings({Type::plimoItem, Type::pdf}), std::nullopt},
        {"no asset types", unknown, std::nullopt, std::nullopt, strings({Type::plimoItem}), std::nullopt},
        {"inline note", text, std::nullopt, "false", strings({Type::plimoItem, Type::string}), std::nullopt},
        {"heading", heading, FileCutType::png, std::nullopt, strings({Type::plimoItem, Type::string}), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.smartDrag) {
            session->set(*c.smartDrag, PreferenceKey::smartDrag);
        } else {
            // The session outlives a row, so the setting is removed here; otherwise "false" from
            // one row would still hold in the next.
            session->removePreference(PreferenceKey::smartDrag);
        }
        const auto writer = ItemPasteboardItem::make(c.item, c.preferred);
        ASSERT_TRUE(writer);
        EXPECT_EQ(writer->writableTypes(), c.types);
        // The temporary file is compared by its cut alone, since its path is not fixed in the
        // table. An item without one is compared as nullopt.
        EXPECT_EQ(writer->temp() ? std::optional(writer->temp()->first) : std::nullopt, c.tempCut);
        // The item entry is promised: the writer announces the type now and supplies the value
        // only when it is asked.
        EXPECT_EQ(writer->writingOptions(Type::plimoItem), PasteboardWriter::WritingOptions::promised);
        if (writer->temp()) {
            EXPECT_FALSE(fs::exists(writer->temp()->second));  // written only when a reader asks
        }
    }
}

TEST_F(ItemPasteboardItemTest, WritersRefuseKindsTheyCannotWrite) {
    auto unknown = makeItem(*draft, "1", ItemType::unknown);
    auto unlisted = makeItem(*draft, "2", ItemType::asset);
    // Stores a type name that matches no known item type, which is a different case from an item
    // openly marked as unknown.
    unlisted->setType("banana");
    auto assetless = makeItem(*draft, "3", ItemType::asset);
    auto png = storedAsset("4", AssetType::png, "png");
    auto text = note("5", "x");
    EXPECT_FALSE(ItemPasteboardItem::make(unknown));
    EXPECT_FALSE(ItemPasteboardItem::make(unlisted));
    EXPECT_FALSE(ItemPasteboardItem::make(assetless));
    // This form starts from pasteboard contents instead of an item, and gives no writer even for
    // the item type.
    EXPECT_FALSE(ItemPasteboardItem::make(nlohmann::json::object(), Type::plimoItem));
    EXPECT_FALSE(SupportingItemPaseboardItem::make(png));
    EXPECT_FALSE(SupportingItemPaseboardItem::make(unlisted));
    // A heading is accepted by the supporting writer, while the asset item above is refused.
    EXPECT_TRUE(SupportingItemPaseboardItem::make(makeItem(*draft, "6", ItemType::heading)));
    EXPECT_FALSE(SVGTextPasteboardItem::make(png));
    EXPECT_FALSE(SVGTextPasteboardItem::make(text));
    // The SVG text writer decides by asset type: a sketch symbol is accepted although it has no
    // stored file, and the PNG above is refused although it has one.
    EXPECT_TRUE(SVGTextPasteboardItem::make(placeAsset(*draft, "7", "Symbol", AssetType::skSymbol)));
}

TEST_F(ItemPasteboardItemTest, ItemEntriesCarryEachWritersKeys) {
    auto svg = storedAsset("1", AssetType::svg);
    auto text = note("2", "x");
    const std::string svgURI = uriOf(*svg);
    const std::string noteURI = uriOf(*text);
    auto assetWriter = ItemPasteboardItem::make(svg);
    auto noteWriter = ItemPasteboardItem::make(text);
    struct Case {
        const char* name;
        std::optional<PasteboardValue> value;
        std::string expected;
    };
    // The entries differ by writer and by the way they are asked. provide() of the main writer
    // adds "version"; the writing answer of a note leaves it out, and an asset has no writing
    // answer at all. "type" appears for assets only. The supporting and SVG text writers never add
    // a version.
    const Case cases[] = {
        {"asset provider", assetWriter->provide(Type::plimoItem),
         nlohmann::json{{"uri", svgURI}, {"id", "1"}, {"type", "SVG"}, {"version", 0}}.dump()},
        {"note provider", noteWriter->provide(Type::plimoItem),
         nlohmann::json{{"uri", noteURI}, {"id", "2"}, {"version", 0}}.dump()},
        {"asset writing answer", assetWriter->pasteboardPropertyList(Type::plimoItem), "none"},
        {"note writing answer", noteWriter->pasteboardPropertyList(Type::plimoItem),
         nlohmann::json{{"uri", noteURI}, {"id", "2"}}.dump()},
        {"note writing answer, text", noteWriter->pasteboardPropertyList(Type::string), "none"},
        {"supporting", SupportingItemPaseboardItem::make(text)->provide(Type::plimoItem),
         nlohmann::json{{"uri", noteURI}, {"id", "2"}}.dump()},
        {"svg text", SVGTextPasteboardItem::make(svg)->provide(Type::plimoItem),
         nlohmann::json{{"uri", svgURI}, {"id", "1"}, {"type", "SVG"}}.dump()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string got = answer(c.value);
        // answer() puts a five-character kind in front of a value, which is cut off here. "none"
        // is shorter and has no such prefix, so it is compared whole. The JSON library sorts
        // object keys, so dump() gives the same text in whatever order the keys were listed.
        EXPECT_EQ(got == "none" ? got : got.substr(5), c.expected);
    }
    const auto list = std::get<nlohmann::json>(*assetWriter->provide(Type::plimoItem));
    EXPECT_TRUE(list["version"].is_number());
}

TEST_F(ItemPasteboardItemTest, EachTypeGivesItsOwnData) {
    auto svg = storedAsset("1", AssetType::svg);
    // The bytes FF and FE can't occur in UTF-8, so this markup cannot be given as text although
    // the file is stored.
    auto binarySVG = storedAsset("2", AssetType::svg, std::string("<svg>\xFF\xFE</svg>"));
    auto png = storedAsset("3", AssetType::png, "png bytes");
    auto color = colorAsset("4");
    auto style = placeAsset(*draft, "5", "Body", AssetType::textStyle);
    style->asset()->addTextStyle();
    auto sketch = placeAsset(*draft, "6", "Symbol", AssetType::skSymbol);
    auto spaced = note("7", "  \n spaced note \n");
    auto blank = note("8", " \n\t ");
    auto heading = makeItem(*draft, "9", ItemType::heading);
    heading->setContent(" Title ");
    // The full RTF text is not pinned down. Only its opening and the style's name are looked for,
    // and on a mismatch the whole answer is returned so that the failure shows it.
    const auto rtfOf = [](const std::shared_ptr<Item>& item) {
        const std::string got = answer(*ItemPasteboardItem::make(item), Type::rtf);
        return got.starts_with("text:{\\rtf1") && got.find("Plimo Text Style") != std::string::npos ? "rtf" : got;
    };
    struct Case {
        const char* name;
        std::shared_ptr<PasteboardWriter> writer;
        std::string_view type;
        std::string expected;
    };
    // The same item can answer differently through different writers. The main writer trims a
    // note, turning "  \n spaced note \n" into "spaced note", and answers nothing when only blanks
    // remain; the supporting writer gives the content untouched. A heading offers text through the
    // main writer but yields none, and gives its text only through the supporting one.
    const Case cases[] = {
        {"svg markup", ItemPasteboardItem::make(svg), Type::string, std::string("text:") + kSVG},
        {"svg not text", ItemPasteboardItem::make(binarySVG), Type::string, "none"},
        {"png has no text", ItemPasteboardItem::make(png), Type::string, "none"},
        {"png bytes", ItemPasteboardItem::make(png), Type::png, "bytes:png bytes"},
        {"colour text", ItemPasteboardItem::make(color), Type::string, "text:#FF0000"},
        {"colour", ItemPasteboardItem::make(color), Type::color, "color:1.000000 0.000000 0.000000 1.000000"},
        {"png has no colour", ItemPasteboardItem::make(png), Type::color, "none"},
        {"rtfd has no form", ItemPasteboardItem::make(style), Type::rtfd, "none"},
        {"png has no rtf", ItemPasteboardItem::make(png), Type::rtf, "none"},
        {"unhandled type", ItemPasteboardItem::make(png), Type::font, "none"},
        {"trimmed note", ItemPasteboardItem::make(spaced), Type::string, "text:spaced note"},
        {"blank note", ItemPasteboardItem::make(blank), Type::string, "none"},
        {"note has nothing else", ItemPasteboardItem::make(spaced), Type::png, "none"},
        {"heading gives nothing", ItemPasteboardItem::make(heading), Type::string, "none"},
        {"untrimmed supporting", SupportingItemPaseboardItem::make(blank), Type::string, "text: \n\t "},
        {"supporting heading", SupportingItemPaseboardItem::make(heading), Type::string, "text: Title "},
        {"svg text writer", SVGTextPasteboardItem::make(svg), Type::string, std::string("text:") + kSVG},
        {"sketch gives no text", SVGTextPasteboardItem::make(sketch), Type::string, "none"},
        {"svg text url", SVGTextPasteboardItem::make(svg), Type::url,
         "text:" + fileURLString(*svg->asset()->fileURL())},
    };
    // The mark is taken after the writers are built, so the lines examined below come from asking
    // for data and not from making the writers.
    const std::size_t mark = loggedCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.writer);
        EXPECT_EQ(answer(*c.writer, c.type), c.expected);
    }
    // Asked apart from the table because this answer is recognised by parts and not by an exact
    // text.
    EXPECT_EQ(rtfOf(style), "rtf");
    const auto logged = loggedSince(mark);
    // A type the writer does not handle ends in "none" and also in a log line naming that type, so
    // the refusal can be traced.
    EXPECT_NE(std::find(logged.begin(), logged.end(), "Unhandled pasteboard type " + std::string(Type::font)),
              logged.end());
    EXPECT_NE(std::find(logged.begin(), logged.end(), "Attempt to copy unknown item type heading"), logged.end());
    EXPECT_NE(
        std::find(logged.begin(), logged.end(), "Requesting pasteboard type: [public.png] for asset of type [png]"),
        logged.end());
}

TEST_F(ItemPasteboardItemTest, EveryRequestReadsTheItemAfresh) {
    auto text = note("1", "first");
    auto svg = storedAsset("2", AssetType::svg);
    auto noteWriter = ItemPasteboardItem::make(text);
    auto assetWriter = ItemPasteboardItem::make(svg, FileCutType::svg);
    auto supporting = SupportingItemPaseboardItem::make(text);
    EXPECT_EQ(answer(*noteWriter, Type::string), "text:first");
    // The writer already exists when the content changes. The second answer must show the new
    // text, so a writer may not keep a copy of the content it was made with.
    text->setContent("second");
    EXPECT_EQ(answer(*noteWriter, Type::string), "text:second");

    // The deletions are not saved. A writer has to notice a deleted item in its own context and
    // answer nothing, even for types it gave a moment ago.
    main().deleteObject(*text);
    main().deleteObject(*svg);
    for (const std::string_view type : {Type::plimoItem, Type::string, Type::fileName, Type::svg}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(answer(*noteWriter, type), "none");
        EXPECT_EQ(answer(*assetWriter, type), "none");
        EXPECT_EQ(answer(*supporting, type), "none");
    }
    // The asset writer was first asked after the deletion, so no request ever had cause to create
    // its temporary file.
    EXPECT_FALSE(fs::exists(assetWriter->temp()->second));
}

TEST_F(ItemPasteboardItemTest, TheFileURLNamesACompleteCurrentCopy) {
    auto svg = storedAsset("1", AssetType::svg);
    // Placed in the cache under the asset's file ID, so the PDF cut has ready contents to copy and
    // the test can recognise them by the four bytes "%PDF".
    ImageStore::shared().pdfCache().setData(std::vector<std::uint8_t>{'%', 'P', 'D', 'F'}, "F1");
    auto asPDF = ItemPasteboardItem::make(svg, FileCutType::pdf);
    const std::string pdf = answer(*asPDF, Type::fileName);
    ASSERT_TRUE(pdf.starts_with("file:")) << pdf;
    // Dropping the five characters of "file:" leaves the URL, which is then turned back into a
    // path.
    EXPECT_EQ(contentsOf(*filePathFromURL(pdf.substr(5))), "%PDF");

    // A replaced file is copied anew, never served from the older copy.
    auto asSVG = ItemPasteboardItem::make(svg, FileCutType::svg);
    const fs::path copy = *filePathFromURL(answer(*asSVG, Type::fileName).substr(5));
    EXPECT_EQ(contentsOf(copy), kSVG);
    const fs::path stored = *svg->asset()->fileURL();
    writeFile(stored, "<svg xmlns='http://www.w3.org/2000/svg'/>");
    // The stored file is dated five seconds after the copy. Both were written within moments, and
    // with equal or coarse file times the copy could pass for current.
    fs::last_write_time(stored, fs::last_write_time(copy) + std::chrono::seconds(5));
    // The new contents arrive at the same path, so a URL handed out earlier also leads to the
    // refreshed copy.
    EXPECT_EQ(answer(*asSVG, Type::fileName), "file:" + fileURLString(copy));
    EXPECT_EQ(contentsOf(copy), "<svg xmlns='http://www.w3.org/2000/svg'/>");

    // A copy that cannot be made publishes nothing, even with an older copy there.
    fs::remove(stored);
    // The file is gone but the asset still claims to be downloaded, so the request gets as far as
    // trying to copy it and must fail there.
    svg->asset()->setIsDownloaded(true);
    fs::last_write_time(copy, fs::last_write_time(copy) - std::chrono::hours(1));
    EXPECT_EQ(answer(*asSVG, Type::fileName), "none");
}

TEST_F(ItemPasteboardItemTest, ACopyRacingAReplacementIsWholeOrNotPublished) {
    // Each version is one letter repeated 65,536 times, so a mixed or shortened copy equals
    // neither of them.
    const std::string first(64 * 1024, 'a');
    const std::string second(64 * 1024, 'b');
    auto svg = storedAsset("1", AssetType::svg, first);
    auto writer = ItemPasteboardItem::make(svg, FileCutType::svg);
    const fs::path stored = *svg->asset()->fileURL();
    std::atomic<bool> done = false;
    // Replaces the stored file as downloads do: a new file renamed into place.
    std::thread replacer([&] {
        // Even rounds write the second version and odd rounds the first, so the stored file really
        // changes with each round.
        for (int round = 0; !done; ++round) {
            // The new contents are written beside the stored file and then renamed over it. The
            // rename swaps the whole file at once, so a reader opening the stored path finds one
            // complete version or the other.
            writeFile(fs::path(stored.string() + ".new"), round % 2 == 0 ? second : first);
            fs::rename(fs::path(stored.string() + ".new"), stored);
        }
    });
    int published = 0;
    for (int request = 0; request < 60; ++request) {
        const std::string got = answer(*writer, Type::fileName);
        // A request that gives nothing is allowed while the file keeps changing. What is not
        // allowed is a published copy that is damaged.
        if (got != "none") {
            ++published;
            const std::string copy = contentsOf(*filePathFromURL(got.substr(5)));
            // A failure here must not leave the test early: the replacing thread would still be
            // running, and destroying a thread that has not been joined ends the program.
            EXPECT_TRUE(copy == first || copy == second) << "a copy of " << copy.size() << " bytes";
        }
    }
    // The flag has to be set before the join, since the other thread loops until it sees it and
    // the join would otherwise wait forever.
    done = true;
    replacer.join();
    const std::string got = answer(*writer, Type::fileName);
    ASSERT_NE(got, "none");
    EXPECT_EQ(contentsOf(*filePathFromURL(got.substr(5))), contentsOf(stored));  // current once it settles
    // The number of copies published depends on timing, so it is recorded for information and not
    // checked.
    RecordProperty("published", published);
}

TEST_F(ItemPasteboardItemTest, AFullDiskPublishesNothing) {
    auto svg = storedAsset("1", AssetType::svg, std::string(8192, 's'));
    auto writer = ItemPasteboardItem::make(svg, FileCutType::svg);
    // The path is known before the first request, which lets the test put an older copy there
    // itself.
    const fs::path copy = writer->temp()->second;
    writeFile(copy, "older copy");
    // Dated an hour before the stored file, the copy counts as outdated, so the next request must
    // make a new one instead of handing this one out.
    fs::last_write_time(copy, fs::last_write_time(*svg->asset()->fileURL()) - std::chrono::hours(1));
    {
        // Files may grow to 1,024 bytes while this object lives, and the asset has 8,192, so
        // writing the copy fails partway. The limit ends with the block.
        FileSizeLimit limit(1024);
        EXPECT_EQ(answer(*writer, Type::fileName), "none");
    }
    EXPECT_EQ(contentsOf(copy), "older copy");  // never a partial copy in its place
    // With the limit gone the same writer succeeds, so an earlier failure is not remembered.
    EXPECT_EQ(answer(*writer, Type::fileName), "file:" + fileURLString(copy));
    EXPECT_EQ(contentsOf(copy), std::string(8192, 's'));
}

}  // namespace
}  // namespace plimo::test
