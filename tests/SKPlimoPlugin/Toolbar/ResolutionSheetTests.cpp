// The push and pull sheets driven with real clicks and keys: which rows can be
// toggled, what the change buttons choose, the group checkbox following the model,
// collapsing a part, and the summary lines.
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <any>
#include <map>
#include <optional>

#include <gtest/gtest.h>

#include "SKPlimoPlugin/Core/SKPManager.hpp"
#include "SKPlimoPlugin/Core/SKPUtils.hpp"
#include "SKPlimoPlugin/Sync/SKPPullSession.hpp"
#include "SKPlimoPlugin/Sync/SKPPushSession.hpp"
#include "SKPlimoPlugin/Toolbar/SKPResolutionController.hpp"
#include "tests/SKPlimoPlugin/Sync/MemoryDocument.hpp"

namespace skp {
namespace {

using nlohmann::json;

// What a row of a test session is: on one side only (new) or on both (a change),
// and which resolution it starts with.
struct SheetObject {
    // True builds both sides under one sync id and files the object under `updated`. False builds
    // a single side, picked by `inDocument`, and files it under `inserted`.
    bool change;
    // 0 skips and 1 adds or updates. 2 makes a duplicate, which these tests use for changes alone.
    std::int32_t resolution;
    // Written into both sides of a change. "COLOR" rows behave differently from symbols: they have
    // no duplicate button and paint swatches instead of asking for previews.
    const char* type = "SKETCH_SYMBOL";
    bool inDocument = true;                // for a one-sided object: the document's side (else the kit's)
    ConflictType conflict = conflictData;  // for a change: what differs
};

// Googletest builds a new fixture for each test, so every test starts with its own document and
// storage. The helpers identify objects by number: object n has document id "Dn", kit uuid "An"
// and a name ending in " n".
class ResolutionSheet : public testing::Test {
protected:
    // A session of `objects` (numbered from 1), new ones in `inserted`, changes in `updated`.
    template <typename Session>
    std::shared_ptr<Session> sessionOf(const std::vector<SheetObject>& objects) {
        // The session shares the fixture's storage. A test that wants previously skipped objects
        // puts their sync ids into `storage_->unsyncedPool()` before it calls this.
        auto session = std::make_shared<Session>("sync", storage_);
        // Kit sides point at this section through `section_uuid`, which is what gives the sheet
        // its "Buttons" group. Document-only objects carry no section, so tests reach them through
        // "All".
        session->diff().addSections({{"sections", {{{"uuid", "SEC"}, {"name", "Buttons"}, {"display_order", 1}}}}});
        int n = 0;
        for (const SheetObject& spec : objects) {
            // Counting starts at 1 while `allObjects()` is indexed from 0, so object 2 is read
            // back as `allObjects()[1]`.
            ++n;
            // Both sides get the same id, and tests call `syncIDNumber` with the same number to
            // name this object in the pool.
            const std::string syncID = test::syncIDNumber(n);
            // The trailing number in the name is what `rowOf` searches for, and the uuid ends up
            // in the preview path: object 3 is asked for as /v1/asset/A3.
            const json plimo = {{"sync_id", syncID},  {"type", spec.type},     {"name", "Kit " + std::to_string(n)},
                                {"display_order", n}, {"section_uuid", "SEC"}, {"uuid", "A" + std::to_string(n)}};
            std::shared_ptr<SKPSyncObject> object;
            // A change needs the document side whatever `inDocument` says. The flag matters just
            // for one-sided objects.
            if (spec.change || spec.inDocument) {
                object = std::make_shared<SKPSyncObject>(SKPSyncObject::withSketchObject(
                    "D" + std::to_string(n),
                    {{"sync_id", syncID}, {"type", spec.type}, {"name", "Doc " + std::to_string(n)}}, json::object()));
                if (spec.change) {
                    // Adding the kit's data to an object that already has a document side is what
                    // makes it two-sided. The conflict type is then set by hand, because this
                    // helper never compares hashes.
                    object->setPlimoJSON(plimo);
                    object->setConflictType(spec.conflict);
                }
            } else {
                object = std::make_shared<SKPSyncObject>(SKPSyncObject::withPlimoData(plimo));
            }
            // Set before any controller sees the session, so the sheet's first summary and
            // checkbox states already reflect it.
            object->setResolutionType(spec.resolution);
            // The same shared object goes into the session and into one of the diff's lists, so a
            // click in the sheet can be checked through `allObjects()`.
            session->addSyncObject(object);
            (spec.change ? session->diff().updated : session->diff().inserted).push_back(object);
        }
        return session;
    }

    // The row of the resolution list showing object `n`.
    static QRect rowOf(SKPResolutionController& sheet, int n) {
        QListView& list = sheet.resolutionList();
        // Rows are matched by their text, not their position, since headers and other groups shift
        // positions. The space in the suffix keeps object 2 from matching a name that ends in
        // "12".
        for (int row = 0; row < list.model()->rowCount(); ++row) {
            const QModelIndex index = list.model()->index(row, 0);
            if (index.data().toString().endsWith(" " + QString::number(n))) {
                // The rectangle is in viewport coordinates, so it can be passed straight to
                // `click` and used to look up pixels in the painted image. It goes stale once rows
                // move, so ask again after a change.
                return list.visualRect(index);
            }
        }
        // A null rectangle means the object has no row at present, because another group is shown
        // or its part is collapsed. Tests check `isNull()` for exactly that.
        return {};
    }
    // Clicks the navigation row of the group titled `title`.
    static void selectGroup(SKPResolutionController& sheet, const QString& title) {
        QListView& groups = sheet.navigationList();
        for (int row = 0; row < groups.model()->rowCount(); ++row) {
            const QModelIndex index = groups.model()->index(row, 0);
            // The title alone is not enough: a row that cannot be selected may carry the same
            // text, and clicking it would not change the group.
            if (index.data().toString() == title && groups.model()->flags(index).testFlag(Qt::ItemIsSelectable)) {
                QTest::mouseClick(groups.viewport(), Qt::LeftButton, Qt::NoModifier, groups.visualRect(index).center());
                return;
            }
        }
        // This records a failure but lets the test run on, so later checks may fail as a
        // consequence of the missing group.
        ADD_FAILURE() << "no group " << title.toStdString();
    }
    // The checkbox state of the group titled `title` (-1 mixed, 0 off, 1 on).
    static json groupState(const SKPResolutionController& sheet, const std::string& title) {
        // The state is held in a local because the loop walks a reference into it. Looping
        // directly over a member of the returned temporary would leave that reference dangling.
        const json state = sheet.state();
        for (const json& group : state["groups"]) {
            if (group["title"] == title) {
                return group["state"];
            }
        }
        // A JSON null equals none of -1, 0 and 1, so a missing group fails the caller's comparison
        // instead of passing as "off".
        return nullptr;
    }
    // Item views receive mouse events on their viewport, not on the outer widget, and `point` is
    // in the viewport's coordinates.
    static void click(SKPResolutionController& sheet, const QPoint& point) {
        QTest::mouseClick(sheet.resolutionList().viewport(), Qt::LeftButton, Qt::NoModifier, point);
    }

    // Members are initialised in order of declaration, so the document must stay above `storage_`,
    // which is obtained from it.
    test::MemoryDocument document_;
    std::shared_ptr<SKPStorage> storage_ = document_.storage();
};

// The label is read straight after construction, without showing a window, so the summary must be
// computed when the controller is built and not on the first click or paint.
TEST_F(ResolutionSheet, SummaryLinesCountEachSideWithItsOwnPlural) {
    struct Case {
        const char* name;
        bool push;
        std::vector<SheetObject> objects;
        std::string summary;
    };
    // Duplicates are counted by direction: {true, 2} is an addition in a push but an update in a
    // pull. In the comma case two new objects and one change give "2 assets" and "1 asset", so
    // each half needs its own plural.
    const Case cases[] = {
        {"everything skipped", true, {{false, 0}, {true, 0}}, "No changes will be made"},
        {"one duplicate in a push is an addition", true, {{true, 2}}, "1 asset will be added to Plimo"},
        {"push lines joined by a comma",
         true,
         {{false, 1}, {false, 1}, {true, 1}},
         "2 assets will be added to Plimo, 1 asset will be updated in Plimo"},
        {"pull lines on their own lines",
         false,
         {{false, 1, "SKETCH_SYMBOL", false},
          {false, 1, "SKETCH_SYMBOL", false},
          {false, 1, "SKETCH_SYMBOL", false},
          {true, 1}},
         "3 assets will be added to this document\n1 asset will be updated in this document"},
        {"a duplicate in a pull is an update", false, {{true, 2}}, "1 asset will be updated in this document"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Held through the base class so that the same two checks run on both kinds of sheet.
        std::unique_ptr<SKPResolutionController> sheet;
        if (c.push) {
            sheet = std::make_unique<SKPPushController>(sessionOf<SKPPushSession>(c.objects), nullptr);
        } else {
            sheet = std::make_unique<SKPPullController>(sessionOf<SKPPullSession>(c.objects), nullptr);
        }
        EXPECT_EQ(sheet->summaryLabel().text().toStdString(), c.summary);
        EXPECT_EQ(sheet->confirmButton().text(), c.push ? "Push" : "Pull");
    }
}

// Objects 2 and 3 are changes with a kit section and are visible when the sheet opens. Object 1
// exists only in the document, so its row appears after "All" is selected.
TEST_F(ResolutionSheet, ClicksToggleOneSidedRowsAndChooseOnChangeRows) {
    const auto session = sessionOf<SKPPushSession>({{false, 1}, {true, 1}, {true, 1, "COLOR"}});
    SKPPushController sheet(session, nullptr);
    sheet.resize(700, 900);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    // Reads the session's object and not the painted row, so each check proves that the click
    // reached the model.
    const auto resolution = [&](int n) {
        return session->allObjects()[static_cast<std::size_t>(n - 1)]->resolutionType();
    };

    // A change row selects nothing; its buttons choose.
    const QRect change = rowOf(sheet, 2);
    // Fatal on purpose: the button positions below are derived from this rectangle, and a missing
    // row would send the clicks to meaningless points.
    ASSERT_EQ(change.height(), kChangeRowHeight) << sheet.state().dump();
    click(sheet, change.center());
    EXPECT_EQ(resolution(2), 1);
    click(sheet, resolutionButtonRect(change, resolutionDuplicate).center());
    EXPECT_EQ(resolution(2), 2);
    // Object 1 is new and object 2 is now a duplicate, which makes two additions. The colour,
    // object 3, is still the one update.
    EXPECT_EQ(sheet.summaryLabel().text().toStdString(),
              "2 assets will be added to Plimo, 1 asset will be updated in Plimo");
    // Object 2 stands at 2 and object 3 at 1. Any value other than 0 counts as chosen, so the
    // group is fully on and not mixed.
    EXPECT_EQ(groupState(sheet, "Buttons"), 1) << "a duplicate still counts as chosen";
    click(sheet, resolutionButtonRect(change, resolutionSkip).center());
    EXPECT_EQ(resolution(2), 0);

    // A colour is never duplicated: its duplicate button is not there.
    click(sheet, resolutionButtonRect(rowOf(sheet, 3), resolutionDuplicate).center());
    EXPECT_EQ(resolution(3), 1);

    // A one-sided row flips between added and skipped wherever it is clicked.
    selectGroup(sheet, "All");
    ASSERT_EQ(rowOf(sheet, 1).height(), kAssetRowHeight);
    // The row is looked up anew for each click. Starting from 1, the first click gives 0 and the
    // second brings back 1.
    click(sheet, rowOf(sheet, 1).center());
    EXPECT_EQ(resolution(1), 0);
    click(sheet, rowOf(sheet, 1).center());
    EXPECT_EQ(resolution(1), 1);
}

TEST_F(ResolutionSheet, OnlyAChangeOfDataOffersDuplicateAndShowsItsWarning) {
    // Both cases compare a document hashed by a newer Sketch than the kit's copy,
    // which warns; only a change of the design itself offers a second copy.
    struct Case {
        const char* name;
        json document;
        // The resolution after clicking where the duplicate button would be: 2 if the button is
        // there, 1 if the click hits nothing.
        std::int32_t afterDuplicate;
        bool warningShown;
    };
    // The kit's copy has hash "synced" and name "Card". In the first case the document's hash has
    // moved away from that, so the data changed. In the second the hashes agree and only the name
    // differs from "Card".
    const Case cases[] = {
        {"changed data", {{"name", "Doc 1"}, {"hash", "changed"}, {"previous_hash", "synced"}}, 2, true},
        {"a new name only", {{"name", "Doc 1"}, {"previous_name", "Card"}, {"hash", "synced"}}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto session = std::make_shared<SKPPushSession>("sync", storage_);
        session->diff().addSections({{"sections", {{{"uuid", "SEC"}, {"name", "Buttons"}, {"display_order", 1}}}}});
        json document = c.document;
        // Merges the fields common to both cases into a copy, since `c` is const. Version 112_2
        // here against 111_2 on the kit's side is what raises the warning.
        document.update({{"sync_id", test::syncIDNumber(1)}, {"type", "SKETCH_SYMBOL"}, {"hashing_version", "112_2"}});
        const auto object =
            std::make_shared<SKPSyncObject>(SKPSyncObject::withSketchObject("D1", document, json::object()));
        object->setPlimoJSON({{"sync_id", test::syncIDNumber(1)},
                              {"type", "SKETCH_SYMBOL"},
                              {"name", "Card"},
                              {"hash", "synced"},
                              {"hashing_version", "111_2"},
                              {"section_uuid", "SEC"},
                              {"display_order", 1},
                              {"uuid", "A1"}});
        session->addSyncObject(object);
        // Here the comparison itself sorts the object into the diff, whereas `sessionOf` assigns
        // the conflict type directly. Both sides must be set before this call.
        object->addToDiffForSession(*session);
        // The object has a warning in both cases. The empty text expected for the renamed one
        // therefore shows that the sheet withholds it, not that there was none.
        ASSERT_TRUE(object->warningMessage());
        SKPPushController sheet(session, nullptr);
        sheet.resize(700, 900);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        const QRect row = rowOf(sheet, 1);
        EXPECT_EQ(row.height(), kChangeRowWithWarningHeight) << "the row keeps the warning's room";
        click(sheet, resolutionButtonRect(row, resolutionDuplicate).center());
        EXPECT_EQ(object->resolutionType(), c.afterDuplicate);
        // The session holds one object, so the first object of the first part is the row that was
        // clicked.
        const json shown = sheet.state()["rows"][0]["objects"][0];
        EXPECT_EQ(shown["warning"] != "", c.warningShown) << shown.dump();
    }
}

// A change row says whose each side is: what is there now on the left (where the
// change lands), what arrives on the right.
TEST_F(ResolutionSheet, ChangeRowsNameTheDocumentsSideAndPlimos) {
    // The sides are read from `state()`, so neither sheet has to be shown.
    SKPPullController pull(sessionOf<SKPPullSession>({{true, resolutionUpdate}}), nullptr);
    SKPPushController push(sessionOf<SKPPushSession>({{true, resolutionUpdate}}), nullptr);
    EXPECT_EQ(pull.state()["rows"][0]["objects"][0]["sides"], json({"This document", "Plimo"}));
    EXPECT_EQ(push.state()["rows"][0]["objects"][0]["sides"], json({"Plimo", "This document"}));
}

// Beside its owner a side shows its name and type while they fit, then the name
// alone, whole, before any of it is cut.
TEST(ResolutionSideDetail, KeepsTheNameWholeBeforeTheType) {
    // This object supplies the type, while the name comes from the `data` passed separately.
    const SKPSyncObject colour = SKPSyncObject::withPlimoData({{"sync_id", "S"}, {"type", "COLOR"}});
    QFont font;
    // The expected widths are measured with the same metrics that are passed to the function, so
    // the test does not depend on which font is installed.
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    // Only the part after the slash is expected in the result, so the widths below are measured
    // without "Colours/".
    const json data = {{"name", "Colours/Plimo Orange"}};
    const int name = metrics.horizontalAdvance("Plimo Orange");
    const int whole = metrics.horizontalAdvance("Plimo Orange (Color)");
    struct Case {
        int width;
        QString shown;
    };
    // These are the exact boundaries: the full width keeps the type, one pixel less drops it, and
    // the name's own width must still show the name uncut.
    const Case cases[] = {
        {whole, "Plimo Orange (Color)"},
        {whole - 1, "Plimo Orange"},
        {name, "Plimo Orange"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(resolutionSideDetail(data, colour, metrics, c.width), c.shown);
    }
    // Ten pixels too few even for the bare name, so it has to be shortened with an ellipsis
    // (U+2026) and still fit the width.
    const QString cut = resolutionSideDetail(data, colour, metrics, name - 10);
    EXPECT_TRUE(cut.contains(QChar(0x2026))) << cut.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(cut), name - 10);
    EXPECT_EQ(resolutionSideDetail(json::object(), colour, metrics, 1000), "Unnamed (Color)");
}

TEST_F(ResolutionSheet, EachPartEndsWithItsBottomInset) {
    // Object 2 was skipped in an earlier push: its part can collapse and starts collapsed.
    storage_->unsyncedPool().insert(test::syncIDNumber(2));
    // Built after the pool entry above, so object 2 lands in the "Previously skipped" part. Object
    // 1 stays among the new ones.
    SKPPushController sheet(sessionOf<SKPPushSession>({{false, 1}, {false, 0}}), nullptr);
    sheet.resize(700, 900);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    selectGroup(sheet, "All");
    QListView& list = sheet.resolutionList();
    QRect skippedHeader;
    int lastRowBottom = 0;
    for (int row = 0; row < list.model()->rowCount(); ++row) {
        const QModelIndex index = list.model()->index(row, 0);
        if (index.data().toString() == "Previously skipped") {
            skippedHeader = list.visualRect(index);
        }
        // `QRect::bottom()` is the last pixel inside the rectangle, so adding 1 gives the edge: a
        // row at top 0 with height 20 has bottom 19 and edge 20. A row without a rectangle yields
        // 0 and cannot raise the maximum.
        lastRowBottom = std::max(lastRowBottom, list.visualRect(index).bottom() + 1);
    }
    ASSERT_FALSE(skippedHeader.isNull());
    EXPECT_EQ(skippedHeader.top() - (rowOf(sheet, 1).bottom() + 1), 16) << "under the new objects";
    // With the part collapsed none of its objects are shown, so whatever the list keeps below the
    // header is the inset alone.
    EXPECT_EQ(lastRowBottom - (skippedHeader.bottom() + 1), 12) << "under the collapsed part";
}

// The look of a change row's two sides for each resolution, and the swatches and
// previews of each side, read from the painted list.
class ResolutionSheetPainting : public ResolutionSheet {
protected:
    static QImage painted(SKPResolutionController& sheet) {
        // `repaint` paints at once, where `update` would wait for the event loop. The RGB32 image
        // has no transparency, so its pixels compare directly with opaque colours.
        sheet.resolutionList().viewport()->repaint();
        return sheet.resolutionList().viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Painted colours are rounded to 8 bits a channel.
    static bool near(const QColor& painted, const QColor& wanted) {
        return std::abs(painted.red() - wanted.red()) <= 1 && std::abs(painted.green() - wanted.green()) <= 1 &&
               std::abs(painted.blue() - wanted.blue()) <= 1;
    }
};

TEST_F(ResolutionSheetPainting, ChangeSidesShowTheirBorderAndFadeByResolution) {
    struct Case {
        std::int32_t type;
        bool currentFaded;
        bool replacementFaded;
        bool currentBorder;
        bool replacementBorder;
    };
    // Skip fades both sides, update highlights both, and duplicate highlights only the arriving
    // side.
    const Case cases[] = {
        {resolutionSkip, true, true, false, false},
        {resolutionUpdate, false, false, true, true},
        {resolutionDuplicate, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        SKPPullController sheet(sessionOf<SKPPullSession>({{true, c.type}}), nullptr);
        sheet.resize(700, 900);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        const QRect row = rowOf(sheet, 1);
        const QImage image = painted(sheet);
        // False is the current side on the left, true is the replacement on the right.
        for (const bool replacement : {false, true}) {
            const QRect box = resolutionSideRect(row, replacement);
            // The box's grey fill lightens towards white when the side is faded.
            const QColor fill = image.pixelColor(box.left() + 4, box.bottom() - 6);
            // The threshold separates the normal grey fill from one faded towards white: a red
            // channel above 245 counts as faded.
            EXPECT_EQ(fill.red() > 245, replacement ? c.replacementFaded : c.currentFaded) << fill.name().toStdString();
            const QColor edge = image.pixelColor(box.left(), box.center().y());
            // Grey has nearly equal channels, so blue minus red stays close to 0. Only a
            // distinctly blue border exceeds 100.
            const bool blue = edge.blue() - edge.red() > 100;
            EXPECT_EQ(blue, replacement ? c.replacementBorder : c.currentBorder) << edge.name().toStdString();
        }
    }
}

TEST_F(ResolutionSheetPainting, OneSidedRowsAreRuledOffExceptTheLastOfTheirPart) {
    SKPPullController sheet(
        sessionOf<SKPPullSession>({{false, 1, "SKETCH_SYMBOL", false}, {false, 1, "SKETCH_SYMBOL", false}}), nullptr);
    sheet.resize(700, 900);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    const QRect first = rowOf(sheet, 1);
    const QRect last = rowOf(sheet, 2);
    const QImage image = painted(sheet);
    // Samples the bottom pixel line of each row: darker than 250 means a rule was drawn there,
    // while the last row must end in pure white.
    EXPECT_LT(image.pixelColor(first.center().x(), first.bottom()).red(), 250);
    EXPECT_EQ(image.pixelColor(last.center().x(), last.bottom()), QColor(Qt::white));
}

TEST_F(ResolutionSheetPainting, ColoursShowEachSidesSwatchInThatSidesUnits) {
    // The kit keeps hue in degrees and the rest in percent; the document fractions.
    const QColor kit = QColor::fromHsvF(200.0f / 360, 0.8f, 0.7f).toRgb();
    const QColor document = QColor::fromHsvF(0.05f, 0.9f, 0.95f).toRgb();
    for (const bool push : {true, false}) {
        SCOPED_TRACE(push ? "push" : "pull");
        std::shared_ptr<SKPSession> session;
        if (push) {
            // Object 1 has both sides. Object 2 has only the side that its direction would send:
            // the document's in a push, the kit's in a pull.
            session = sessionOf<SKPPushSession>({{true, 1, "COLOR"}, {false, 1, "COLOR"}});
        } else {
            session = sessionOf<SKPPullSession>({{true, 1, "COLOR"}, {false, 1, "COLOR", false}});
        }
        // `sessionOf` writes no colour values, so they are added here, before the sheet is built.
        // The two sides describe different colours, so a swatch read from the wrong side or in the
        // wrong units fails the comparison.
        for (const auto& object : session->allObjects()) {
            if (object->hasPlimoData()) {
                json data = object->plimoJSON();
                data["color"] = {{"hue", 200}, {"saturation", 80}, {"brightness", 70}, {"alpha", 100}};
                object->setPlimoJSON(data);
            }
            if (object->hasSketchData()) {
                json data = object->sketchJSON();
                data["color"] = {{"hue", 0.05}, {"saturation", 0.9}, {"brightness", 0.95}, {"alpha", 1.0}};
                // Passes the object's existing document handle back in, so only its data changes.
                object->populateSketchObject(*object->object(), data, {});
            }
        }
        std::unique_ptr<SKPResolutionController> sheet;
        if (push) {
            sheet = std::make_unique<SKPPushController>(session, nullptr);
        } else {
            sheet = std::make_unique<SKPPullController>(session, nullptr);
        }
        sheet->resize(700, 900);
        sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
        const QRect change = rowOf(*sheet, 1);
        QImage image = painted(*sheet);
        // The current side is where the change lands: the kit in a push, the document in a pull.
        EXPECT_TRUE(near(image.pixelColor(resolutionSideRect(change, false).center()), push ? kit : document));
        EXPECT_TRUE(near(image.pixelColor(resolutionSideRect(change, true).center()), push ? document : kit));

        // A one-sided colour shows the side it has, titled with its hex value; a
        // document's new objects are listed under "All".
        if (rowOf(*sheet, 2).isNull()) {
            selectGroup(*sheet, "All");
        }
        const QRect oneSided = rowOf(*sheet, 2);  // lays the list out before it is painted
        // The earlier image may show another group, so the list is painted again once the row's
        // position is known.
        image = painted(*sheet);
        const QColor single = push ? document : kit;
        EXPECT_TRUE(near(image.pixelColor(resolutionPreviewRect(oneSided).center()), single));
        const json rows = sheet->state()["rows"];
        bool titled = false;
        for (const json& part : rows) {
            for (const json& object : part["objects"]) {
                // The title must be the hex value of the side the object has. All parts are
                // searched, because which part holds it depends on the direction.
                titled = titled || object["title"] == hexStringFromColor(single);
            }
        }
        EXPECT_TRUE(titled) << rows.dump();
    }
}

TEST_F(ResolutionSheet, TheGroupCheckboxFollowsTheModel) {
    const auto session = sessionOf<SKPPushSession>({{false, 1}, {false, 0}});
    SKPPushController sheet(session, nullptr);
    sheet.resize(700, 600);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    ASSERT_EQ(groupState(sheet, "All"), -1);
    QListView& groups = sheet.navigationList();
    QRect groupRow;
    for (int row = 0; row < groups.model()->rowCount(); ++row) {
        // Rows that cannot be selected are not groups, so they are passed over when looking for
        // the one to click.
        if (groups.model()->flags(groups.model()->index(row, 0)).testFlag(Qt::ItemIsSelectable)) {
            groupRow = groups.visualRect(groups.model()->index(row, 0));
        }
    }
    // Mixed selects everything; a second click deselects everything.
    QTest::mouseClick(groups.viewport(), Qt::LeftButton, Qt::NoModifier, resolutionCheckboxRect(groupRow).center());
    EXPECT_EQ(groupState(sheet, "All"), 1);
    // Object 2 started as skipped, so this shows that the checkbox changed the object itself and
    // not just its own mark.
    EXPECT_EQ(session->allObjects()[1]->resolutionType(), 1);
    QTest::mouseClick(groups.viewport(), Qt::LeftButton, Qt::NoModifier, resolutionCheckboxRect(groupRow).center());
    EXPECT_EQ(groupState(sheet, "All"), 0);
    EXPECT_EQ(sheet.summaryLabel().text(), "No changes will be made");
}

TEST_F(ResolutionSheet, ReturnConfirmsAndEscapeCancels) {
    for (const bool confirm : {true, false}) {
        SCOPED_TRACE(confirm ? "Return" : "Escape");
        const auto session = sessionOf<SKPPullSession>({{false, 1, "SKETCH_SYMBOL", false}});
        SKPPullController sheet(session, nullptr);
        // Both callbacks are counted for either key, so a key that triggered the two of them would
        // fail as well.
        int finished = 0;
        int cancelled = 0;
        // As the toolbar answers: it ends the sheet either way.
        sheet.didFinish = [&](SKPResolutionController& ended, const std::shared_ptr<SKPSession>& done) {
            // The sheet must hand back the very session it was given, compared by pointer.
            EXPECT_EQ(done, session);
            ++finished;
            ended.endSheet();
        };
        sheet.didCancel = [&](SKPResolutionController& ended) {
            ++cancelled;
            ended.endSheet();
        };
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        // Sent to the sheet itself and not to a button, so the sheet's own key handling is what
        // gets tested.
        QTest::keyClick(&sheet, confirm ? Qt::Key_Return : Qt::Key_Escape);
        EXPECT_EQ(finished, confirm ? 1 : 0);
        EXPECT_EQ(cancelled, confirm ? 0 : 1);
        EXPECT_FALSE(sheet.isVisible()) << "the ended sheet leaves the screen";
    }
}

TEST_F(ResolutionSheet, PreviewsAreRequestedOncePerObjectAndSide) {
    // A colour shows swatches instead: it asks for nothing.
    const auto session = sessionOf<SKPPullSession>({{true, 1}, {true, 1, "COLOR"}, {false, 1, "SKETCH_SYMBOL", false}});
    SKPPullController sheet(session, nullptr);
    std::map<std::string, int> actions;   // document ids drawn by the script half
    std::map<std::string, int> requests;  // paths asked of Plimo
    // Completions are stored instead of answered, so the repaints below happen while requests are
    // still open. That is when a sheet without bookkeeping would ask again.
    std::vector<SKPManager::Completion> pending;
    sheet.setPreviewSource(
        {[&](SKPAction& action) {
             ++actions[std::any_cast<std::string>(action.object())];
             // The document side fails immediately. A failure must be remembered too, or every
             // repaint would run the script again.
             action.error(SKPError::errorWithTitle("Error", "no preview"));
             return true;
         },
         [&](const std::string&, const std::string& path, std::optional<json>, SKPManager::Completion done) {
             ++requests[path];
             pending.push_back(std::move(done));
         }});
    sheet.resize(700, 900);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    for (int repaint = 0; repaint < 3; ++repaint) {
        sheet.resolutionList().viewport()->repaint();
    }
    // The kit side answers with a file that does not exist: still no second request.
    for (const auto& done : pending) {
        done(json{{"url", "/nonexistent/preview.png"}}, std::nullopt);
    }
    sheet.resolutionList().viewport()->repaint();
    // Object 1 alone is drawn from the document: object 2 is a colour and object 3 has no document
    // side. The kit is likewise asked for A1 and A3 but not A2.
    EXPECT_EQ(actions, (std::map<std::string, int>{{"D1", 1}}));
    EXPECT_EQ(requests,
              (std::map<std::string, int>{{"/v1/asset/A1?preview=true", 1}, {"/v1/asset/A3?preview=true", 1}}));
}

TEST_F(ResolutionSheet, CollapsingThePreviouslySkippedPartSkipsItsRows) {
    // Objects 2 and 3 were skipped in an earlier push.
    storage_->unsyncedPool().insert(test::syncIDNumber(2));
    storage_->unsyncedPool().insert(test::syncIDNumber(3));
    // Objects 2 and 3 start at 0, so the later change to 1 can only come from the click on the
    // row.
    const auto session = sessionOf<SKPPushSession>({{false, 1}, {false, 0}, {false, 0}});
    SKPPushController sheet(session, nullptr);
    sheet.resize(700, 900);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    selectGroup(sheet, "All");
    EXPECT_TRUE(rowOf(sheet, 2).isNull()) << "the part starts collapsed";

    QListView& list = sheet.resolutionList();
    // Searches for the header on each press, because expanding and collapsing move the rows.
    // `title` serves just for the failure message, as the header's text is the same in both
    // states.
    const auto pressSkippedHeader = [&](const QString& title) {
        for (int row = 0; row < list.model()->rowCount(); ++row) {
            if (list.model()->index(row, 0).data().toString() == "Previously skipped") {
                const QRect header = list.visualRect(list.model()->index(row, 0));
                click(sheet, QPoint(header.right() - 36, header.center().y()));  // its Show/Hide button
                return;
            }
        }
        ADD_FAILURE() << "no header to " << title.toStdString();
    };
    pressSkippedHeader("Show");
    // Fatal, since the next click needs a real rectangle.
    ASSERT_FALSE(rowOf(sheet, 2).isNull());
    click(sheet, rowOf(sheet, 2).center());
    EXPECT_EQ(session->allObjects()[1]->resolutionType(), 1);
    // Object 1, chosen from the start, plus object 2, just clicked. Object 3 is visible but still
    // skipped.
    EXPECT_EQ(sheet.summaryLabel().text(), "2 assets will be added to Plimo");

    pressSkippedHeader("Hide");
    EXPECT_TRUE(rowOf(sheet, 2).isNull());
    // Collapsing resets the choice made a moment ago, so the push cannot include an object the
    // user no longer sees. The summary falls back from two assets to one.
    EXPECT_EQ(session->allObjects()[1]->resolutionType(), 0) << "hidden rows are skipped";
    EXPECT_EQ(sheet.summaryLabel().text(), "1 asset will be added to Plimo");
}

}  // namespace
}  // namespace skp
