// Screen cases of the design-tool plug-in's sheets: the push sheet by sections and
// by types, with the previously skipped part collapsed and shown, and with a
// warning on a change row; the pull sheet with a colour change and one-sided rows,
// a sheet that will change nothing, the list of objects Plimo refused, and the
// small widgets at rest and under the pointer.
#include <QApplication>
#include <QBuffer>
#include <QEnterEvent>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <vector>

#include "SKPlimoPlugin/Core/SKPAction.hpp"
#include "SKPlimoPlugin/Sync/SKPPullSession.hpp"
#include "SKPlimoPlugin/Sync/SKPPushSession.hpp"
#include "SKPlimoPlugin/Toolbar/SKPErrorListController.hpp"
#include "SKPlimoPlugin/Toolbar/SKPResolutionController.hpp"
#include "SKPlimoPlugin/UIElements/SKPBorderView.hpp"
#include "SKPlimoPlugin/UIElements/SKPButton.hpp"
#include "SKPlimoPlugin/UIElements/SKPHoverView.hpp"
#include "SKPlimoPlugin/UIElements/SKPToolbarButton.hpp"
#include "tests/SKPlimoPlugin/Sync/MemoryDocument.hpp"
#include "tools/screens/ScreenCase.hpp"

namespace plimo::app::screens {
namespace {

using nlohmann::json;

// One row of a sample session.
struct SampleObject {
    const char* name;
    // Compared with "COLOR" in sampleSession: colours go to the Colours section and get colour
    // values, and other types go to Buttons.
    const char* type;
    // With the next field this decides how the object is built. Both set gives an update, and one
    // set gives an insertion on that side. If this one is false, the object is built from kit data
    // without looking at `kitSide`.
    bool documentSide;
    bool kitSide;
    // Handed unchanged to setResolutionType. The samples use 1 for a row that takes part and 0 for
    // one that is left as it is.
    std::int32_t resolution;
    // Puts the object's sync ID in the storage's pool of unsynced objects, which separates the
    // skipped rows from the rest.
    bool skippedBefore = false;
};

// The document and storage of every sample session; they outlive the sheets.
skp::test::MemoryDocument& sampleDocument() {
    // Created on the first call and not before, so the order in which source files are initialised
    // does not matter.
    static skp::test::MemoryDocument document;
    return document;
}

std::shared_ptr<skp::SKPStorage> sampleStorage() {
    // The lambda runs once, on the first call, so the kit is entered a single time however many
    // sessions use the storage.
    static const std::shared_ptr<skp::SKPStorage> storage = [] {
        auto made = sampleDocument().storage();
        made->updateKit(skp::SKPKit::withData({{"kit_uuid", "K1"}, {"space_id", "1"}, {"name", "Brand Basics"}}));
        return made;
    }();
    return storage;
}

// Works for push and pull alike, since it uses just what the two session types share: a
// constructor with a name and storage, a diff and addSyncObject.
template <typename Session>
std::shared_ptr<Session> sampleSession(const std::vector<SampleObject>& objects) {
    const auto storage = sampleStorage();
    auto session = std::make_shared<Session>("sync", storage);
    // The section IDs here are the ones the objects name in "section_uuid" below; an object with
    // another ID would have no section in the diff.
    session->diff().addSections({{"sections",
                                  {{{"uuid", "SEC-B"}, {"name", "Buttons"}, {"display_order", 1}},
                                   {{"uuid", "SEC-C"}, {"name", "Colours"}, {"display_order", 2}}}}});
    // Raised before use, so the first object is number 101. The numbers start again in every
    // session, which keeps IDs the same from run to run.
    int n = 100;
    for (const SampleObject& sample : objects) {
        ++n;
        const std::string syncID = skp::test::syncIDNumber(n);
        const std::string type = sample.type;
        // The kit's view of the object. It has an order and a section, which the document's view
        // below lacks, because sections belong to the kit.
        json plimo = {{"sync_id", syncID},
                      {"type", type},
                      {"name", sample.name},
                      {"display_order", n},
                      {"section_uuid", type == "COLOR" ? "SEC-C" : "SEC-B"}};
        json document = {{"sync_id", syncID}, {"type", type}, {"name", sample.name}};
        // The kit keeps an orange in degrees and percent, the document a blue in fractions.
        if (type == "COLOR") {
            // The two sides use different scales. A kit hue of 30 is in degrees, while the
            // document's 0.58 is a fraction of the circle, about 209 degrees. Saturation 90 and
            // 0.8 likewise mean 90 and 80 percent, so the sides really differ and the row has a
            // change to show.
            plimo["color"] = {{"hue", 30}, {"saturation", 90}, {"brightness", 100}, {"alpha", 100}};
            document["color"] = {{"hue", 0.58}, {"saturation", 0.8}, {"brightness", 0.9}, {"alpha", 1.0}};
        }
        std::shared_ptr<skp::SKPSyncObject> object;
        if (sample.documentSide) {
            object = std::make_shared<skp::SKPSyncObject>(
                skp::SKPSyncObject::withSketchObject("D" + std::to_string(n), document, json::object()));
            // An object present on both sides starts from its document data and then receives the
            // kit's data. The conflict type is set just for this case, as an object with one side
            // has nothing to conflict with.
            if (sample.kitSide) {
                object->setPlimoJSON(plimo);
                object->setConflictType(skp::conflictData);
            }
        } else {
            object = std::make_shared<skp::SKPSyncObject>(skp::SKPSyncObject::withPlimoData(plimo));
        }
        if (sample.skippedBefore) {
            // The pool belongs to the shared storage, so entries remain for later sessions. In
            // kPushSample they are 105 and 106; the other samples have at most three objects, 101
            // to 103, and so are not taken for skipped ones.
            storage->unsyncedPool().insert(syncID);
        }
        object->setResolutionType(sample.resolution);
        session->addSyncObject(object);
        (sample.documentSide && sample.kitSide ? session->diff().updated : session->diff().inserted).push_back(object);
    }
    return session;
}

// Covers the kinds of row a push can show: one update, two new objects taking part, one new object
// left out, and two that were skipped before. The position in the list determines the sync ID, so
// inserting a row shifts the numbers after it.
const std::vector<SampleObject> kPushSample = {
    {"Buttons/Primary", "SKETCH_SYMBOL", true, true, 1},  {"Card", "SKETCH_LAYER", true, false, 1},
    {"Shadow", "SKETCH_LAYER_STYLE", true, false, 1},     {"Body", "SKETCH_TEXT_STYLE", true, false, 0},
    {"Old Badge", "SKETCH_SYMBOL", true, false, 0, true}, {"Legacy Grey", "COLOR", true, false, 0, true},
};

// Makes a new session on each call, so grouping or opening the skipped part in one case does not
// carry over to the next.
std::unique_ptr<QWidget> pushSheet(bool byType, bool showSkipped) {
    auto sheet = std::make_unique<skp::SKPPushController>(sampleSession<skp::SKPPushSession>(kPushSample), nullptr);
    if (byType) {
        sheet->setGroupByType(true);
    }
    if (showSkipped) {
        // The container is selected first, so that the skipped part is toggled with that container
        // on show.
        sheet->selectContainer({1, 0});
        sheet->toggleSkippedPart();
    }
    return sheet;
}

// A symbol changed in the document whose kit copy another Sketch version hashed:
// its change row carries the warning under its two sides.
std::unique_ptr<QWidget> warningSheet() {
    // Starts from an ordinary new layer, number 101, so the sheet also has a row without a warning
    // to compare with.
    auto session = sampleSession<skp::SKPPushSession>({{"Card", "SKETCH_LAYER", true, false, 1}});
    // Number 99 lies below the range that sampleSession hands out, so it cannot clash with an
    // object made there.
    const std::string syncID = skp::test::syncIDNumber(99);
    // The hashes tell the story: the document's "changed" differs from its previous "synced",
    // which equals the kit's hash below. The change was therefore made in the document, and the
    // differing hashing versions, 112_2 and 111_2, give the reason for the warning.
    auto object =
        std::make_shared<skp::SKPSyncObject>(skp::SKPSyncObject::withSketchObject("D99",
                                                                                  {{"sync_id", syncID},
                                                                                   {"type", "SKETCH_SYMBOL"},
                                                                                   {"name", "Buttons/Secondary"},
                                                                                   {"hash", "changed"},
                                                                                   {"previous_hash", "synced"},
                                                                                   {"hashing_version", "112_2"}},
                                                                                  json::object()));
    object->setPlimoJSON({{"sync_id", syncID},
                          {"type", "SKETCH_SYMBOL"},
                          {"name", "Buttons/Secondary"},
                          {"hash", "synced"},
                          {"hashing_version", "111_2"},
                          {"section_uuid", "SEC-B"},
                          {"display_order", 1}});
    session->addSyncObject(object);
    // Here the object sorts itself into the diff by its own data, where sampleSession places
    // objects by hand. It is added to the session first and needs both sides' data by this point.
    object->addToDiffForSession(*session);
    return std::make_unique<skp::SKPPushController>(session, nullptr);
}

// One colour on both sides, so two swatches to compare, and two symbols found in the kit alone,
// one of them taking part and one not.
std::unique_ptr<QWidget> pullSheet() {
    auto sheet = std::make_unique<skp::SKPPullController>(
        sampleSession<skp::SKPPullSession>({{"Brand Orange", "COLOR", true, true, 1},
                                            {"Icons/Star", "SKETCH_SYMBOL", false, true, 1},
                                            {"Icons/Heart", "SKETCH_SYMBOL", false, true, 0}}),
        nullptr);
    sheet->selectContainer({0, 1});
    return sheet;
}

// A symbol changed on both sides, pulled: the document's side on the left, Plimo's on the right.
std::unique_ptr<QWidget> pullSymbolSheet() {
    return std::make_unique<skp::SKPPullController>(
        sampleSession<skp::SKPPullSession>({{"Buttons/Primary", "SKETCH_SYMBOL", true, true, 1}}), nullptr);
}

// The single object has resolution 0, so the sheet has a row but no change to carry out.
std::unique_ptr<QWidget> unchangedSheet() {
    return std::make_unique<skp::SKPPushController>(
        sampleSession<skp::SKPPushSession>({{"Card", "SKETCH_LAYER", true, false, 0}}), nullptr);
}

// The three objects cover different sources for a preview: a colour from the document, a symbol
// that needs a drawn picture, and a colour known from the kit alone.
std::unique_ptr<QWidget> errorList() {
    // Document colours use fractions: a hue of 0.0833 is about 30 degrees, an orange. The kit
    // colour further down gives its hue as 200 degrees directly.
    auto colour = std::make_shared<skp::SKPSyncObject>(skp::SKPSyncObject::withSketchObject(
        "C1",
        {{"sync_id", skp::test::syncIDNumber(1)},
         {"type", "COLOR"},
         {"name", "Brand"},
         {"color", {{"hue", 0.0833}, {"saturation", 1.0}, {"brightness", 1.0}, {"alpha", 1.0}}}},
        json::object()));
    colour->setError({{"code", 2100}, {"message", "A colour with this value is already in the kit"}});
    auto symbol = std::make_shared<skp::SKPSyncObject>(skp::SKPSyncObject::withSketchObject(
        "M1", {{"sync_id", skp::test::syncIDNumber(2)}, {"type", "SKETCH_SYMBOL"}, {"name", "Buttons/Primary"}},
        json::object()));
    symbol->setError({{"code", 2200}, {"message", "The symbol's file could not be read"}});
    // A kit colour that the document has not got: its swatch shows the kit's value.
    auto pulledColour = std::make_shared<skp::SKPSyncObject>(skp::SKPSyncObject::withPlimoData(
        {{"sync_id", skp::test::syncIDNumber(3)},
         {"type", "COLOR"},
         {"name", "Ocean"},
         {"uuid", "A3"},
         {"color", {{"hue", 200}, {"saturation", 80}, {"brightness", 70}, {"alpha", 100}}}}));
    // This error has a message but no code, unlike the two above, so the list is also shown with
    // such an entry.
    pulledColour->setError({{"message", "Its design data could not be loaded from Plimo."}});
    // The symbol's preview as the script half would draw it: a button.
    skp::PreviewSource previews;
    // Answers at once: the success callback runs before the function returns true, so a preview
    // needs no waiting and no script.
    previews.sendAction = [](skp::SKPAction& action) {
        QImage image(160, 64, QImage::Format_ARGB32);
        // A new QImage has undefined contents, so it is cleared before drawing. The button is
        // centred in it, with 4 pixels left and right (4 + 152 = 156 of 160) and 12 above and
        // below (12 + 40 = 52 of 64).
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(51, 102, 255));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(4, 12, 152, 40), 8, 8);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setPixelSize(18);
        painter.setFont(font);
        painter.drawText(QRectF(4, 12, 152, 40), Qt::AlignCenter, "OK");
        // Ends the drawing before the image is read for saving.
        painter.end();
        QByteArray bytes;
        // The buffer writes into `bytes` and does not own it, so `bytes` is declared first and
        // outlives it.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // The PNG data travels in a string as raw bytes. The conversion goes by length, so zero
        // bytes in the data do not cut it short.
        action.success(bytes.toStdString());
        return true;
    };
    return std::make_unique<skp::SKPErrorListController>(skp::SyncObjectList{colour, symbol, pulledColour}, nullptr,
                                                         std::move(previews));
}

// Sends the pointer over its widgets once the page shows: a widget's own show
// checks where the pointer really is, so an earlier enter would not last.
class PointerOverOnShow : public QObject {
public:
    PointerOverOnShow(std::vector<QWidget*> widgets, QObject* parent) : QObject(parent), widgets_(std::move(widgets)) {}
    // Qt shows the children of a widget before sending it its own show event, so the enter events
    // sent here come after the children's own checks. The event is passed on, not consumed, so the
    // page shows as usual; if it is shown again, the pointer is sent again.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            for (QWidget* widget : widgets_) {
                // The same point serves as local, window and global position, because it just has
                // to lie inside the widget.
                QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
                QApplication::sendEvent(widget, &enter);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Not owned: they are children of the page, as this filter is.
    std::vector<QWidget*> widgets_;
};

// The plug-in's small widgets, each at rest and under the pointer: the kit
// button with its alternate title, the toolbar's icon button with its wash, a
// hover view with and without a highlight colour, and bordered views.
std::unique_ptr<QWidget> widgets() {
    auto page = std::make_unique<QWidget>();
    page->setAutoFillBackground(true);
    auto* grid = new QGridLayout(page.get());
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(12);
    grid->addWidget(new QLabel("At rest"), 0, 1);
    grid->addWidget(new QLabel("Under the pointer"), 0, 2);
    std::vector<QWidget*> hovered;
    // Builds the same four widgets for each column, so the two columns can differ only by the
    // pointer. Column 0 is left for the labels.
    for (int column = 1; column <= 2; ++column) {
        auto* kit = new skp::SKPButton("Brand Basics");
        kit->setAlternateTitle("Open in Plimo");
        // An alpha of 20 out of 255 is about 8 percent black, a light wash that leaves the text
        // readable.
        kit->setHoverBackgroundColor(QColor(0, 0, 0, 20));
        auto* close = new skp::SKPToolbarButton("✕");
        close->setCustom(true);
        close->setFixedSize(22, 22);
        auto* plainHover = new skp::SKPHoverView;
        plainHover->setBackgroundColor(QColor(242, 242, 242));
        plainHover->setFixedSize(120, 28);
        // Differs from the plain hover view just in its highlight colour, so the effect of that
        // setting can be seen by comparing rows 3 and 4.
        auto* highlighted = new skp::SKPHoverView;
        highlighted->setBackgroundColor(QColor(242, 242, 242));
        highlighted->setHighlightedBackgroundColor(QColor(30, 134, 248, 60));
        highlighted->setFixedSize(120, 28);
        // Only the second column's widgets are remembered; these get the enter event when the page
        // shows.
        if (column == 2) {
            hovered.insert(hovered.end(), {kit, close, plainHover, highlighted});
        }
        grid->addWidget(kit, 1, column, Qt::AlignLeft);
        grid->addWidget(close, 2, column, Qt::AlignLeft);
        grid->addWidget(plainHover, 3, column, Qt::AlignLeft);
        grid->addWidget(highlighted, 4, column, Qt::AlignLeft);
    }
    grid->addWidget(new QLabel("SKPButton"), 1, 0);
    grid->addWidget(new QLabel("SKPToolbarButton"), 2, 0);
    grid->addWidget(new QLabel("SKPHoverView"), 3, 0);
    grid->addWidget(new QLabel("with highlight"), 4, 0);
    // The bordered views have no pointer state, so their row uses the two columns for two
    // variants: thin inset lines above and below, and thick lines left and right.
    auto* borders = new skp::SKPBorderView;
    borders->setBorderColor(QColor(0, 0, 0, 60));
    borders->setTopBorder(true);
    borders->setBottomBorder(true);
    borders->setInset(8);
    borders->setFixedSize(160, 28);
    auto* thick = new skp::SKPBorderView;
    thick->setBorderColor(QColor(30, 134, 248));
    thick->setBorderWidth(2);
    thick->setLeftBorder(true);
    thick->setRightBorder(true);
    thick->setBackgroundColor(QColor(255, 255, 255));
    thick->setFixedSize(160, 28);
    grid->addWidget(new QLabel("SKPBorderView"), 5, 0);
    grid->addWidget(borders, 5, 1, Qt::AlignLeft);
    grid->addWidget(thick, 5, 2, Qt::AlignLeft);
    // Row 6 and column 3 hold nothing and take the spare space, so the widgets stay together at
    // the top left.
    grid->setRowStretch(6, 1);
    grid->setColumnStretch(3, 1);
    // Installed before the page is returned, and so before it is first shown. As the page's child,
    // the filter lives exactly as long as it is needed.
    page->installEventFilter(new PointerOverOnShow(std::move(hovered), page.get()));
    return page;
}

// The sheets share one size, so their pictures can be compared directly. Makers without parameters
// are named as they are, while pushSheet is wrapped in lambdas that fix its two switches.
const ScreenCaseRegistrar registrar({
    {QStringLiteral("sketch-plugin"), QStringLiteral("push-sheet-sections"), QSize(700, 500),
     [] { return pushSheet(false, false); }},
    {QStringLiteral("sketch-plugin"), QStringLiteral("push-sheet-types"), QSize(700, 500),
     [] { return pushSheet(true, false); }},
    {QStringLiteral("sketch-plugin"), QStringLiteral("push-sheet-skipped-shown"), QSize(700, 500),
     [] { return pushSheet(false, true); }},
    {QStringLiteral("sketch-plugin"), QStringLiteral("push-sheet-warning"), QSize(700, 500), warningSheet},
    {QStringLiteral("sketch-plugin"), QStringLiteral("pull-sheet-colour-change"), QSize(700, 500), pullSheet},
    {QStringLiteral("sketch-plugin"), QStringLiteral("pull-sheet-symbol-change"), QSize(700, 500), pullSymbolSheet},
    {QStringLiteral("sketch-plugin"), QStringLiteral("sheet-no-changes"), QSize(700, 500), unchangedSheet},
    {QStringLiteral("sketch-plugin"), QStringLiteral("error-list"), QSize(460, 320), errorList},
    {QStringLiteral("sketch-plugin"), QStringLiteral("widgets-hover"), QSize(560, 260), widgets},
});

}  // namespace
}  // namespace plimo::app::screens
