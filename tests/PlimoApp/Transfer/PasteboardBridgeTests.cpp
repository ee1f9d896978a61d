/*
 * Checks the bridge between the pasteboard types of the application and Qt's MIME data, in both
 * directions. PasteboardMimeData offers items to Qt and asks their writers for data when a format
 * is read; MimeDataPasteboard turns any QMimeData back into items. QtPasteboard does both on the
 * system clipboard, and QtDragInfo wraps the data of a drag. A writer that counts its calls shows
 * when promised data is really made, so the order of reads and count checks matters within a test.
 */
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QUrl>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Pasteboard/PasteboardWriter.hpp"
#include "PlimoCore/Models/General/PasteboardType.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/Pasteboard/MimeDataPasteboard.hpp"
#include "PlimoApp/Pasteboard/PasteboardMimeData.hpp"
#include "PlimoApp/Pasteboard/QtDragInfo.hpp"
#include "PlimoApp/Pasteboard/QtPasteboard.hpp"

namespace plimo::app {
namespace {

// A writer of one item entry and a PNG body that counts what it is asked to make.
class CountingWriter final : public PasteboardWriter {
public:
    explicit CountingWriter(std::string id) : id_(std::move(id)) {}

    const std::vector<std::string>& writableTypes() const override { return types_; }
    // The count goes up before the type is looked at, so a request for either type is seen.
    // Anything but PNG gets the item entry, which is enough because only two types are offered.
    std::optional<PasteboardValue> provide(std::string_view type) override {
        ++provided;
        if (type == PasteboardType::png) {
            return std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'};
        }
        return nlohmann::json{{"id", id_}};
    }

    int provided = 0;

private:
    const std::string id_;
    const std::vector<std::string> types_{std::string(PasteboardType::plimoItem), std::string(PasteboardType::png)};
};

// Reads as a Qt receiver would, through data(), which makes a promised format on demand. The
// length is kept, so binary bodies survive the conversion.
std::string bridgeBody(const QMimeData& data, const char* mime) {
    return data.data(QString::fromLatin1(mime)).toStdString();
}

// Asking which formats exist must stay free of cost, while each read of a body calls the writer
// once. Nothing is cached between reads, which is why the second read raises the count to 2.
TEST(PasteboardMimeData, MakesPromisedDataOnlyWhenAFormatIsRead) {
    auto writer = std::make_shared<CountingWriter>("A1");
    PasteboardMimeData data({PasteboardItem::promising(writer)});

    EXPECT_TRUE(data.hasFormat(QStringLiteral("application/x-plimo-item")));
    EXPECT_TRUE(data.formats().contains(QStringLiteral("image/png")));
    EXPECT_EQ(writer->provided, 0);  // offering the formats makes nothing

    EXPECT_EQ(bridgeBody(data, "image/png"), "\x89PNG");
    EXPECT_EQ(writer->provided, 1);
    EXPECT_EQ(bridgeBody(data, "image/png"), "\x89PNG");
    EXPECT_EQ(writer->provided, 2);  // every read asks afresh
}

TEST(PasteboardMimeData, OffersSeveralItemsUnderOneFormatAsOneBody) {
    PasteboardItem first = PasteboardItem::promising(std::make_shared<CountingWriter>("A1"));
    // A plain value can stand beside promised ones in the same item: the file URL is stored now,
    // the entry and PNG are still left to the writer.
    first.setValue(PasteboardType::fileName, PasteboardFileURL{"file:///tmp/a.png"});
    PasteboardItem second = PasteboardItem::promising(std::make_shared<CountingWriter>("B2"));
    second.setValue(PasteboardType::fileName, PasteboardFileURL{"file:///tmp/b.png"});
    PasteboardItem single = PasteboardItem::promising(std::make_shared<CountingWriter>("C3"));

    PasteboardMimeData both({first, second});
    // Both sides are parsed, so spacing and key order do not matter, but the order of the items
    // does.
    EXPECT_EQ(nlohmann::json::parse(bridgeBody(both, "application/x-plimo-item")),
              nlohmann::json::parse(R"([{"id":"A1"},{"id":"B2"}])"));
    // In a URI list each line ends with CR LF, the last one included. QMimeData::urls() reads its
    // URLs back from this format.
    EXPECT_EQ(bridgeBody(both, "text/uri-list"), "file:///tmp/a.png\r\nfile:///tmp/b.png\r\n");
    ASSERT_EQ(both.urls().size(), 2);
    EXPECT_EQ(both.urls()[1].toLocalFile(), QStringLiteral("/tmp/b.png"));

    // A single item is written as a bare object, not as an array of one, so readers have to accept
    // both shapes.
    PasteboardMimeData one({single});
    EXPECT_EQ(nlohmann::json::parse(bridgeBody(one, "application/x-plimo-item")), nlohmann::json({{"id", "C3"}}));
}

TEST(MimeDataPasteboard, ReadsOurOwnDataBackWithItsWriters) {
    auto writer = std::make_shared<CountingWriter>("A1");
    PasteboardMimeData data({PasteboardItem::promising(writer)});
    const MimeDataPasteboard pasteboard(&data);

    const std::vector<PasteboardItem> items = pasteboard.items();
    ASSERT_EQ(items.size(), 1u);
    // The comparison is of pointers: the item comes back with the same writer, not with a copy of
    // its data, and so the count stays at 0.
    EXPECT_EQ(items.front().writer(), writer);
    EXPECT_EQ(writer->provided, 0);
    // A pasteboard over MIME data refuses to be written to and says so by its result.
    EXPECT_FALSE(MimeDataPasteboard(&data).writeItems({PasteboardItem::withString("x")}));
}

// Each URL becomes an item of its own, while the image and text add none, hence three items. Local
// files are given as file URLs and a web address only as a URL.
TEST(MimeDataPasteboard, MapsForeignDataToTheFrameworksTypes) {
    QMimeData foreign;
    foreign.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/one.png")),
                     QUrl::fromLocalFile(QStringLiteral("/tmp/two folder")),
                     QUrl(QStringLiteral("https://example.com/x"))});
    foreign.setData(QStringLiteral("image/png"), QByteArray("\x89PNG", 4));
    foreign.setText(QStringLiteral("hello"));
    const MimeDataPasteboard pasteboard(&foreign);

    const std::vector<PasteboardItem> items = pasteboard.items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].string(PasteboardType::fileName), "file:///tmp/one.png");
    EXPECT_EQ(items[1].string(PasteboardType::fileName), "file:///tmp/two%20folder");
    EXPECT_FALSE(items[2].hasType(PasteboardType::fileName));
    EXPECT_EQ(items[2].string(PasteboardType::url), "https://example.com/x");
    // The list of file names holds plain paths, so the space is not escaped here as it is in the
    // item's URL, and the web address is left out.
    EXPECT_EQ(pasteboard.propertyList(PasteboardType::fileNames),
              nlohmann::json::parse(R"(["/tmp/one.png","/tmp/two folder"])"));
    EXPECT_EQ(pasteboard.data(PasteboardType::png), (PasteboardItem::Data{0x89, 'P', 'N', 'G'}));
    EXPECT_EQ(pasteboard.string(), "hello");
}

TEST(MimeDataPasteboard, ReadsStructuredBodiesAndSkipsBrokenOnes) {
    struct Case {
        const char* name;
        QByteArray body;
        nlohmann::json expected;  // the item entries read, in order
    };
    const Case cases[] = {
        {"one object", R"({"uri":"x","id":"A"})", nlohmann::json::parse(R"([{"uri":"x","id":"A"}])")},
        {"an array", R"([{"id":"A"},{"id":"B"}])", nlohmann::json::parse(R"([{"id":"A"},{"id":"B"}])")},
        {"no JSON", "{not json", nlohmann::json::array()},
        {"too large", QByteArray(MimeDataPasteboard::kMaxStructuredBytes + 1, ' '), nlohmann::json::array()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData foreign;
        foreign.setData(QStringLiteral("application/x-plimo-item"), c.body);
        // The text accompanies each body to show that an unreadable entry does not take the other
        // formats down with it.
        foreign.setText(QStringLiteral("still read"));
        const MimeDataPasteboard pasteboard(&foreign);
        // Starting from an empty array matters for the broken bodies: a default JSON value is null
        // and would not equal the expected empty array.
        nlohmann::json read = nlohmann::json::array();
        for (const PasteboardItem& item : pasteboard.items()) {
            if (auto entry = item.propertyList(PasteboardType::plimoItem)) {
                read.push_back(*entry);
            }
        }
        EXPECT_EQ(read, c.expected);
        EXPECT_EQ(pasteboard.string(), "still read");
    }
}

TEST(QtPasteboard, WritesPromisedItemsToTheClipboardAndReadsThemBack) {
    QtPasteboard pasteboard(QGuiApplication::clipboard());
    const int before = pasteboard.changeCount();
    // The clipboard is shared by the whole process, so it is emptied before the first write.
    // Clearing alone already moves the change count on.
    EXPECT_GT(pasteboard.clearContents(), before);
    auto first = std::make_shared<CountingWriter>("A1");
    auto second = std::make_shared<CountingWriter>("B2");
    ASSERT_TRUE(pasteboard.writeObjects({first}));
    ASSERT_TRUE(pasteboard.writeObjects({second}));  // appends after the first

    const std::vector<PasteboardItem> items = pasteboard.items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].writer(), first);
    EXPECT_EQ(items[1].writer(), second);
    // This has to come before the PNG is read below, because that read calls a writer.
    EXPECT_EQ(first->provided + second->provided, 0);
    // Both items promise a PNG, yet the format yields one body of four bytes, not the two joined.
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/png")), QByteArray("\x89PNG", 4));

    const int owned = pasteboard.changeCount();
    // Setting the text through Qt plays another owner. The count must notice a change that did not
    // go through this pasteboard, and the items written before must be gone.
    QGuiApplication::clipboard()->setText(QStringLiteral("someone else"));
    EXPECT_GT(pasteboard.changeCount(), owned);
    EXPECT_EQ(pasteboard.string(), "someone else");
    EXPECT_FALSE(pasteboard.availableType({PasteboardType::plimoItem}));
}

TEST(QtDragInfo, GivesEachDragItsOwnNumberAndReadsItsData) {
    QMimeData data;
    data.setText(QStringLiteral("dragged"));
    const QtDragInfo first(&data, QtDragInfo::nextIdentity());
    // Both drags carry the same data, so only the number can tell them apart.
    const QtDragInfo second(&data, QtDragInfo::nextIdentity());
    EXPECT_NE(first.identity(), second.identity());
    EXPECT_EQ(first.pasteboard().string(), "dragged");
}

}  // namespace
}  // namespace plimo::app
