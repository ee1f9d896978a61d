/*
 * Exercises an in-memory pasteboard and its items: values are written as items, as writers or as a
 * plain string, and read back by type. An item holds one value per type, which may be bytes, text,
 * JSON, a file URL or a color, and the readers convert between these forms where they can. A read
 * through the pasteboard is answered by the first item that offers the type, and a writer's value
 * is made at the time of the read. Writing items adds to what is there, while setting a string
 * clears the pasteboard first.
 */
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Pasteboard/MemoryDrag.hpp"
#include "Platform/Pasteboard/MemoryPasteboard.hpp"
#include "Platform/Pasteboard/PasteboardWriter.hpp"

namespace plimo {
namespace {

PasteboardItem imageItem() {
    PasteboardItem item;
    item.setData("public.png", {0x89, 'P', 'N', 'G'});
    item.setString(kPasteboardTypeString, "logo.png");
    return item;
}

TEST(PasteboardItem, OneRepresentationPerType) {
    PasteboardItem item = imageItem();
    // Setting a type again replaces its value but keeps its position, so types() still lists two
    // entries with the image first.
    item.setString(kPasteboardTypeString, "renamed.png");
    EXPECT_EQ(item.types(), (std::vector<std::string>{"public.png", std::string(kPasteboardTypeString)}));
    EXPECT_EQ(item.string(kPasteboardTypeString), "renamed.png");
    EXPECT_EQ(item.data("public.png"), (PasteboardItem::Data{0x89, 'P', 'N', 'G'}));
    EXPECT_FALSE(item.hasType("public.jpeg"));
    // A missing type answers nullopt, which keeps it apart from a type whose data is empty.
    EXPECT_EQ(item.data("public.jpeg"), std::nullopt);
}

// A writer that counts its requests and answers from a table it may change later.
class CountingWriter final : public PasteboardWriter {
public:
    const std::vector<std::string>& writableTypes() const override { return types; }
    std::optional<PasteboardValue> provide(std::string_view type) override {
        // Counted before answering, so the image byte equals the number of the request that made
        // it: 1 for the first read, 2 for the second. A cached answer would repeat the 1.
        ++requests;
        if (type == "public.png") {
            return PasteboardValue(PasteboardItem::Data{static_cast<std::uint8_t>(requests)});
        }
        // An empty `list` means the type is still declared but has nothing to give, a case readers
        // have to tolerate.
        return list ? std::optional<PasteboardValue>(*list) : std::nullopt;
    }

    const std::vector<std::string> types = {"public.png", "com.example.list"};
    int requests = 0;
    std::optional<nlohmann::json> list = nlohmann::json{{"id", "A"}};
};

TEST(PasteboardItem, PromisedDataIsMadeOnEveryRequestAndNeverBefore) {
    auto writer = std::make_shared<CountingWriter>();
    MemoryPasteboard pasteboard;
    ASSERT_TRUE(pasteboard.writeObjects({writer}));
    EXPECT_EQ(writer->requests, 0);  // declaring the types made nothing
    EXPECT_EQ(pasteboard.types(), (std::vector<std::string>{"public.png", "com.example.list"}));
    // Compares pointers: the item holds the very writer it was given, which is why changing
    // `writer->list` below alters later reads.
    EXPECT_EQ(pasteboard.items().at(0).writer(), writer);

    EXPECT_EQ(pasteboard.data("public.png"), (PasteboardItem::Data{1}));
    EXPECT_EQ(pasteboard.data("public.png"), (PasteboardItem::Data{2}));  // asked afresh
    writer->list.reset();
    EXPECT_EQ(pasteboard.propertyList("com.example.list"), std::nullopt);  // offered, but nothing now
    EXPECT_TRUE(pasteboard.items().at(0).hasType("com.example.list"));
    // Two reads of the image and one of the list. Neither types() nor hasType() asked the writer
    // for a value.
    EXPECT_EQ(writer->requests, 3);
}

TEST(PasteboardItem, ReadersConvertBetweenForms) {
    PasteboardItem item;
    // These bytes spell valid JSON, so the same value can also be read as text and as the list
    // [1].
    item.setValue("bytes", PasteboardValue(PasteboardItem::Data{'[', '1', ']'}));
    item.setValue("text", PasteboardValue(std::string("{\"a\":\"b\"}")));
    item.setValue("list", PasteboardValue(nlohmann::json{{"a", "b"}}));
    // A JSON string has two textual forms: its data keeps the quotes of the JSON text, while its
    // string is the bare word.
    item.setValue("word", PasteboardValue(nlohmann::json("word")));
    item.setValue("file", PasteboardValue(PasteboardFileURL{"file:///tmp/a%20b.png"}));
    item.setValue("color", PasteboardValue(PasteboardColor{1, 0.5, 0, 1}));
    // Text that fails to parse is still good data and text; only the property list reader answers
    // nullopt, without throwing.
    item.setValue("broken", PasteboardValue(std::string("{not json")));

    // One row per type, with the answer expected from each of the three readers; nullopt means
    // that reader has nothing to give.
    struct Case {
        std::string type;
        std::optional<std::string> data;
        std::optional<std::string> text;
        std::optional<nlohmann::json> list;
    };
    const Case cases[] = {
        {"bytes", "[1]", "[1]", nlohmann::json::array({1})},
        {"text", R"({"a":"b"})", R"({"a":"b"})", nlohmann::json{{"a", "b"}}},
        {"list", R"({"a":"b"})", std::nullopt, nlohmann::json{{"a", "b"}}},
        {"word", R"("word")", "word", nlohmann::json("word")},
        {"file", "file:///tmp/a%20b.png", "file:///tmp/a%20b.png", nlohmann::json("file:///tmp/a%20b.png")},
        {"color", std::nullopt, std::nullopt, std::nullopt},  // the clipboard adapter gives it its form
        {"broken", "{not json", "{not json", std::nullopt},
        {"absent", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // The rows share the same checks, so the trace is what tells which type failed.
        SCOPED_TRACE(c.type);
        const auto data = item.data(c.type);
        // Turns the bytes into text for comparison while keeping nullopt as it is, so absent data
        // cannot pass for an empty string.
        EXPECT_EQ(data ? std::optional(std::string(data->begin(), data->end())) : std::nullopt, c.data);
        EXPECT_EQ(item.string(c.type), c.text);
        EXPECT_EQ(item.propertyList(c.type), c.list);
    }
    EXPECT_EQ(item.color("color"), (PasteboardColor{1, 0.5, 0, 1}));
    EXPECT_EQ(item.color("text"), std::nullopt);
}

TEST(MemoryPasteboard, AvailableTypeFollowsThePreferredOrder) {
    MemoryPasteboard pasteboard;
    EXPECT_EQ(pasteboard.availableType({"public.png"}), std::nullopt);
    PasteboardItem image;
    image.setData("public.tiff", {1});
    image.setData("public.png", {2});
    ASSERT_TRUE(pasteboard.writeItems({image, PasteboardItem::withString("x")}));
    EXPECT_EQ(pasteboard.types(),
              (std::vector<std::string>{"public.tiff", "public.png", std::string(kPasteboardTypeString)}));
    // The caller's order decides, not the pasteboard's: the TIFF was written first, but PNG is
    // asked for before it, and JPEG is not there.
    EXPECT_EQ(pasteboard.availableType({"public.jpeg", "public.png", "public.tiff"}), "public.png");
    EXPECT_EQ(pasteboard.availableType({"public.jpeg"}), std::nullopt);

    MemoryDrag drag(7);
    ASSERT_TRUE(drag.contents().setString("dragged"));
    EXPECT_EQ(drag.identity(), 7);
    // What was written through contents() is read back through pasteboard(), so both give access
    // to the same data.
    EXPECT_EQ(drag.pasteboard().string(), "dragged");
}

TEST(MemoryPasteboard, SetStringReplacesEverything) {
    MemoryPasteboard pasteboard;
    ASSERT_TRUE(pasteboard.writeItems({imageItem(), imageItem()}));
    // The setup has already written once, so the check is made relative to this value.
    const int before = pasteboard.changeCount();

    EXPECT_TRUE(pasteboard.setString("#FF0000"));
    ASSERT_EQ(pasteboard.items().size(), 1U);
    EXPECT_EQ(pasteboard.items()[0], PasteboardItem::withString("#FF0000"));
    EXPECT_EQ(pasteboard.string(), "#FF0000");
    // Clearing the two old items and writing the new one count as a single change.
    EXPECT_EQ(pasteboard.changeCount(), before + 1);
}

TEST(MemoryPasteboard, ReadsTheFirstItemThatOffersAType) {
    MemoryPasteboard pasteboard;
    EXPECT_EQ(pasteboard.string(), std::nullopt);
    PasteboardItem onlyImage;
    onlyImage.setData("public.png", {1, 2, 3});
    ASSERT_TRUE(pasteboard.writeItems({onlyImage}));
    // Written on top of the image, giving 1 + 2 = 3 items. A string read then passes over the
    // image item and stops at "first".
    ASSERT_TRUE(pasteboard.writeItems({PasteboardItem::withString("first"), PasteboardItem::withString("second")}));

    EXPECT_EQ(pasteboard.items().size(), 3U);
    EXPECT_EQ(pasteboard.string(), "first");
    EXPECT_EQ(pasteboard.data("public.png"), (PasteboardItem::Data{1, 2, 3}));
    EXPECT_EQ(pasteboard.data("public.tiff"), std::nullopt);
}

TEST(MemoryPasteboard, ARefusedWriteAddsNothing) {
    MemoryPasteboard pasteboard;
    ASSERT_TRUE(pasteboard.setString("kept"));
    pasteboard.setRefusesWrites(true);
    EXPECT_FALSE(pasteboard.writeItems({imageItem()}));
    // A refused writeItems leaves the old contents alone, unlike the refused setString below,
    // which has already cleared them.
    EXPECT_EQ(pasteboard.string(), "kept");
    EXPECT_FALSE(pasteboard.setString("new"));  // cleared first, as a real clipboard would be
    EXPECT_TRUE(pasteboard.items().empty());
}

TEST(MemoryPasteboardConcurrency, WritersAndReadersSeeWholeItems) {
    MemoryPasteboard pasteboard;
    std::vector<std::thread> threads;
    for (int writer = 0; writer < 4; ++writer) {
        // `writer` is captured by value because the loop variable changes while the thread runs;
        // the pasteboard is shared by reference and outlives the threads, which are joined below.
        threads.emplace_back([&pasteboard, writer] {
            for (int i = 0; i < 200; ++i) {
                (void)pasteboard.setString("writer " + std::to_string(writer));
            }
        });
    }
    for (int reader = 0; reader < 4; ++reader) {
        threads.emplace_back([&pasteboard] {
            for (int i = 0; i < 200; ++i) {
                const std::optional<std::string> text = pasteboard.string();
                // A reader may get in before the first write, so no text is a valid answer. Any
                // text that is there has to begin with the whole prefix.
                if (text) {
                    EXPECT_EQ(text->rfind("writer ", 0), 0U);
                }
                (void)pasteboard.changeCount();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Four writers with 200 changes each make 800; a lost increment would leave fewer.
    EXPECT_EQ(pasteboard.changeCount(), 800);
    // A writer clears before it writes, so at most one item from each of the four can remain, even
    // if clears and writes interleave.
    EXPECT_LE(pasteboard.items().size(), 4U);
}

}  // namespace
}  // namespace plimo
