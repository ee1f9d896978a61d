#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Pasteboard/MemoryPasteboard.hpp"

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
    item.setString(kPasteboardTypeString, "renamed.png");
    EXPECT_EQ(item.types(), (std::vector<std::string>{"public.png", std::string(kPasteboardTypeString)}));
    EXPECT_EQ(item.string(kPasteboardTypeString), "renamed.png");
    EXPECT_EQ(item.data("public.png"), (PasteboardItem::Data{0x89, 'P', 'N', 'G'}));
    EXPECT_FALSE(item.hasType("public.jpeg"));
    EXPECT_EQ(item.data("public.jpeg"), std::nullopt);
}

TEST(MemoryPasteboard, SetStringReplacesEverything) {
    MemoryPasteboard pasteboard;
    ASSERT_TRUE(pasteboard.writeItems({imageItem(), imageItem()}));
    const int before = pasteboard.changeCount();

    EXPECT_TRUE(pasteboard.setString("#FF0000"));
    ASSERT_EQ(pasteboard.items().size(), 1U);
    EXPECT_EQ(pasteboard.items()[0], PasteboardItem::withString("#FF0000"));
    EXPECT_EQ(pasteboard.string(), "#FF0000");
    EXPECT_EQ(pasteboard.changeCount(), before + 1);
}

TEST(MemoryPasteboard, ReadsTheFirstItemThatOffersAType) {
    MemoryPasteboard pasteboard;
    EXPECT_EQ(pasteboard.string(), std::nullopt);
    PasteboardItem onlyImage;
    onlyImage.setData("public.png", {1, 2, 3});
    ASSERT_TRUE(pasteboard.writeItems({onlyImage}));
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
    EXPECT_EQ(pasteboard.string(), "kept");
    EXPECT_FALSE(pasteboard.setString("new"));  // cleared first, as a real clipboard would be
    EXPECT_TRUE(pasteboard.items().empty());
}

TEST(MemoryPasteboardConcurrency, WritersAndReadersSeeWholeItems) {
    MemoryPasteboard pasteboard;
    std::vector<std::thread> threads;
    for (int writer = 0; writer < 4; ++writer) {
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
    EXPECT_EQ(pasteboard.changeCount(), 800);
    EXPECT_LE(pasteboard.items().size(), 4U);
}

}  // namespace
}  // namespace plimo
