// Screen cases of the text cells outside the kit page: text-style cards in each
// state (ready, installed, loading, a bare font, no font description, a blank name)
// and the install menus of a missing and of a system font; the inspector's rows
// (attribute rows read-only, with and without a value, an input with its
// placeholder and a button; name and notes rows with a link, and a notes row being
// edited with a misspelled word marked); code snippets at rest and confirming a
// copy; file-cut tiles small, wide, covering, lit and "Copied".
#include <QCoreApplication>
#include <QFont>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTextCursor>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/General/AssetType.hpp"
#include "PlimoCore/Models/General/FileCutType.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/Extensions/StyledTextConversion.hpp"
#include "PlimoApp/PUIKit/AccentTeritaryButton.hpp"
#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQImageView.hpp"
#include "PlimoApp/UI/CollectionViewCells/CodeSnippetCell.hpp"
#include "PlimoApp/UI/CollectionViewCells/FileCutCell.hpp"
#include "PlimoApp/UI/CollectionViewCells/InspectorAttrCell.hpp"
#include "PlimoApp/UI/CollectionViewCells/TextCell.hpp"
#include "PlimoApp/UI/CollectionViewCells/TextStyleCell.hpp"
#include "tools/screens/CellBoard.hpp"
#include "tools/screens/ScreenCase.hpp"

namespace plimo::app::screens {
namespace {

// Sets up text cells in chosen states by hand and places them on boards to be drawn. The style
// cards need model objects, so they share one session, created on first use, in which assets and
// the items that place them are inserted; the inspector, snippet and file-cut cells are fed plain
// values. Small helpers configure a single cell, and the board builders work out positions and
// hand the cells over to the board. Fixed positions inside a board and the picture size given to
// the registrar must agree, or cells are cut off.
const QSize kStyleCardSize{400, 140};
// The closing slash matters: the file name is appended as plain text, not joined as a path.
constexpr const char* kScreensFontFolder = "/usr/share/fonts/truetype/dejavu/";

// The session is made once and kept for the rest of the run, since the inserted objects live in
// its context. The configuration step comes before the session is made, and the space "S1" is the
// scope that styleItem gives its assets.
Session& textCellsSession() {
    static const std::shared_ptr<Session> session = [] {
        ensureScreensConfig();
        std::shared_ptr<Session> made = makeScreensSession();
        makeScreensSpace(*made->mainMOC(), "S1", "Studio");
        return made;
    }();
    return *session;
}

// A text-style asset (`style` false: a bare font) placed by an item, whose font is
// `fontName` shown as "Plimo Sans Bold"; with `file`, that system font file is its
// downloaded file.
std::shared_ptr<Item> styleItem(const std::string& id, const std::string& name, bool style,
                                const std::optional<std::string>& fontName, const std::optional<std::string>& file,
                                const std::optional<std::string>& size = "24px") {
    ObjectContext& context = *textCellsSession().mainMOC();
    // The counter keeps ids apart in the shared context. A first call with "ready" gives
    // "style-ready-1" for the asset and "item-ready-1" for the item; asking again later gives a
    // higher number instead of a second object with the same id.
    static int made = 0;  // cases may ask for the same style again
    const std::string unique = id + "-" + std::to_string(++made);
    auto asset = context.insertNewObject<Asset>(Asset::entityName);
    asset->setID("style-" + unique);
    asset->setScopeID("S1");
    asset->setType(rawValue(AssetType::textStyle));
    asset->setName(name);
    if (fontName) {
        asset->setMetaValue({{"family", "Plimo Sans"},
                             {"font_name", *fontName},
                             {"display_name", "Plimo Sans Bold"},
                             {"extension", "ttf"}},
                            AssetMeta::Key::font);
    }
    // A style without a size still stores an empty object, which differs from storing nothing: the
    // "blank" card is a text style with no size, the "bare" card has no style data at all. The
    // asset's type is textStyle in both.
    if (style) {
        nlohmann::json values = nlohmann::json::object();
        if (size) {
            values["size"] = *size;
        }
        asset->setMetaValue(values, AssetMeta::Key::textStyle);
    }
    // The asset counts as downloaded only once its file is really in place. With no file given, as
    // for "loading", this false stands.
    asset->setIsDownloaded(false);
    if (const std::optional<std::filesystem::path> path = asset->fileURL(); path && file) {
        // The error code keeps both calls from throwing. The copy resets it, so its final value
        // tells about the copy alone; a folder that could not be made shows up as a failed copy.
        // On a machine without the font the case still runs, with the asset left as not
        // downloaded.
        std::error_code ignored;
        std::filesystem::create_directories(path->parent_path(), ignored);
        std::filesystem::copy_file(std::string(kScreensFontFolder) + *file, *path,
                                   std::filesystem::copy_options::overwrite_existing, ignored);
        asset->setIsDownloaded(!ignored);
    }
    auto item = context.insertNewObject<Item>(Item::entityName);
    item->setID("item-" + unique);
    item->setKitID("K1");
    item->setStatus("active");
    item->setType("asset");
    item->setAsset(asset);
    item->setAssetID(asset->id());
    return item;
}

// The font's name is one no system has, so the card offers to install it.
std::shared_ptr<Item> missingFontStyle() {
    // The file copied is a real font, but the name stored with the asset is not that font's name.
    // That gives a downloaded file whose font is not installed.
    return styleItem("ready", "Headline", true, "PlimoScreensSans-Bold", "DejaVuSans-Bold.ttf");
}

// A system font: installed, and not Plimo's to uninstall.
std::shared_ptr<Item> systemFontStyle() {
    return styleItem("installed", "Body", true, "DejaVuSans", "DejaVuSans.ttf", "16px");
}

std::unique_ptr<TextStyleCell> styleCard(const std::shared_ptr<Item>& item, bool selected = false) {
    auto card = std::make_unique<TextStyleCell>();
    card->configure(item, true);
    card->applyLayoutAttributes(QRect(QPoint(), kStyleCardSize), false);
    card->setSelected(selected, false);
    return card;
}

std::unique_ptr<QWidget> styleCards() {
    auto board = std::make_unique<CellBoard>();
    // The states differ by what is left out: "loading" has a font name but no file, "bare" has no
    // style data, "nofont" has no font data, and "blank" has a name of only white space.
    const std::shared_ptr<Item> items[] = {
        missingFontStyle(),
        systemFontStyle(),
        styleItem("loading", "Caption", true, "PlimoScreensSans-Bold", std::nullopt),
        styleItem("bare", "DejaVu Serif", false, "DejaVuSerif", "DejaVuSerif.ttf"),
        styleItem("nofont", "Plain", true, std::nullopt, std::nullopt, "12px"),
        styleItem("blank", "  \n", true, "PlimoScreensSans-Bold", "DejaVuSans-Bold.ttf", std::nullopt),
    };
    int index = 0;
    for (const std::shared_ptr<Item>& item : items) {
        // Two cards to a row, with 10 pixels between them. Index 3 gives column 1, row 1, so x is
        // 10 + 410 = 420 and y is 10 + 150 = 160. The right column ends at 820, inside the 830 of
        // the registered size.
        const QRect frame(
            QPoint(10 + (index % 2) * (kStyleCardSize.width() + 10), 10 + (index / 2) * (kStyleCardSize.height() + 10)),
            kStyleCardSize);
        // Only the second card, the installed system font, is drawn selected.
        board->addWidget(styleCard(item, index == 1), frame);
        ++index;
    }
    return board;
}

// The status button's menu of a card, standing alone.
std::unique_ptr<QWidget> installMenu(const std::shared_ptr<Item>& item) {
    std::unique_ptr<TextStyleCell> card = styleCard(item);
    std::unique_ptr<QMenu> menu = card->makeInstallMenu();
    // A card may have no menu to offer; an empty widget then stands in, so the caller still gets
    // something to draw.
    if (!menu) {
        return std::make_unique<QWidget>();
    }
    menu->adjustSize();
    // The menu's actions answer to the card, which goes with the menu.
    card->view()->setParent(menu.get());
    // Changing the parent alone is not enough: Qt shows children along with their parent unless
    // they were hidden explicitly, and the card would then cover the menu's entries.
    card->view()->hide();
    // Ownership moves from the unique_ptr to the menu. Without the release the card would be
    // destroyed on return, while the menu still needs it.
    card.release()->setParent(menu.get());
    return menu;
}

std::unique_ptr<InspectorAttrCell> attributeRow(const InspectorAttribute& attribute, bool editable) {
    auto row = std::make_unique<InspectorAttrCell>();
    row->configure(attribute, editable);
    return row;
}

std::unique_ptr<TextCell> textRow(const QString& text, const QFont& font, bool editable) {
    auto row = std::make_unique<TextCell>();
    row->setEditable(editable);
    row->setText(text, font);
    return row;
}

std::unique_ptr<QWidget> inspectorRows() {
    auto board = std::make_unique<CellBoard>();
    const int width = 240;
    int y = 8;
    // Places a row at the running y and moves y past it with a gap of 4. The five attribute rows
    // of 21 start at 8, 33, 58, 83 and 108, which leaves y at 133.
    const auto add = [&](std::unique_ptr<CollectionCell> cell, int height) {
        board->addWidget(std::move(cell), QRect(0, y, width, height));
        y += height + 4;
    };
    auto readOnly = std::make_unique<InspectorAttrCell>();
    readOnly->configure(QStringLiteral("Size"), QStringLiteral("120 × 80"));
    add(std::move(readOnly), 21);
    auto noValue = std::make_unique<InspectorAttrCell>();
    noValue->configure(QStringLiteral("Format"), std::nullopt);
    add(std::move(noValue), 21);
    // The first input has an empty value, so its placeholder "16px" can show; the second has the
    // value "700" as well as the placeholder "400".
    add(attributeRow(
            {QStringLiteral("Size"), InspectorAttribute::DisplayStyle::input, QString(), QStringLiteral("16px")}, true),
        21);
    add(attributeRow({QStringLiteral("Weight"), InspectorAttribute::DisplayStyle::input, QStringLiteral("700"),
                      QStringLiteral("400")},
                     true),
        21);
    add(attributeRow({QStringLiteral("Font"), InspectorAttribute::DisplayStyle::button,
                      QStringLiteral("DejaVu Sans Bold"), QString()},
                     true),
        21);
    // Extra space sets the text rows apart: they start at 141, 173 and 229, and the last one ends
    // at 281, within the registered height of 300.
    y += 8;
    add(textRow(QStringLiteral("Plimo Orange"), toQFont(StyledText::Font::system(15, StyledText::FontWeight::semibold)),
                true),
        28);
    add(textRow(QStringLiteral("The orange of our wordmark, see https://plimo.example/brand for its uses."),
                toQFont(StyledText::Font::system(12)), true),
        52);
    auto editing =
        textRow(QStringLiteral("Use it on dark backgruonds only"), toQFont(StyledText::Font::system(12)), true);
    // The plain pointer is taken before the move, which leaves the unique_ptr empty. The cell
    // itself stays where it is and now belongs to the board.
    TextCell* edited = editing.get();
    add(std::move(editing), 52);
    // The board is visible only while the edit is started and the text changed, and is hidden
    // again before it is returned.
    board->show();
    edited->beginEditing();
    // The first change of an edit starts the spelling marks.
    QTextCursor cursor = edited->textView()->textCursor();
    // textCursor() returns a copy. Inserting through it changes the document, but the view's own
    // cursor follows only when the copy is set back. The text ends as "Use it on dark backgruonds
    // only." with the misspelling kept on purpose.
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("."));
    edited->textView()->setTextCursor(cursor);
    board->hide();
    return board;
}

std::unique_ptr<CodeSnippetCell> snippet(const QString& language, const QString& code, bool confirming) {
    auto cell = std::make_unique<CodeSnippetCell>();
    cell->imageView()->setImage(iconImage(QStringLiteral("logo"), QSize(16, 16), 2));
    cell->typeButton()->setTitle(language);
    cell->setCode(code);
    // The confirming look is put on the save button directly, so no copy takes place: the image is
    // emptied first and the checkmark icon set in its place.
    if (confirming) {
        cell->saveButton()->setImage(QImage());
        cell->saveButton()->setIcon(VQIconType::checkmark, false);
    }
    return cell;
}

std::unique_ptr<QWidget> codeSnippets() {
    auto board = std::make_unique<CellBoard>();
    board->addWidget(
        snippet(QStringLiteral("CSS"), QStringLiteral("color: #FF6B1A;\nfont: 700 16px/1.4 \"DejaVu Sans\";"), false),
        QRect(0, 8, 240, 70));
    board->addWidget(snippet(QStringLiteral("Swift"),
                             QStringLiteral("UIColor(red: 1.00, green: 0.42, blue: 0.10, alpha: 1.00)"), true),
                     QRect(0, 90, 240, 70));
    return board;
}

// A picture standing for an asset: a sunset over a hill, `size` pixels.
QImage fileCutPicture(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(250, 190, 120));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(70, 120, 90));
    // Shapes scale with the picture, so any size works. At 400 by 100 the hill starts at x -80, y
    // 55 and is 560 wide and 100 high, its lower part clipped by the edge. The sun takes both
    // radii from the height, here 15, and so stays round in a wide picture.
    painter.drawEllipse(QRectF(-size.width() * 0.2, size.height() * 0.55, size.width() * 1.4, size.height()));
    painter.setBrush(QColor(255, 240, 200));
    painter.drawEllipse(QPointF(size.width() * 0.7, size.height() * 0.35), size.height() * 0.15, size.height() * 0.15);
    return image;
}

std::unique_ptr<FileCutCell> fileCut(FileCutType type, QSize pixels, bool cover) {
    auto cell = std::make_unique<FileCutCell>();
    cell->setType(type);
    cell->setImage(fileCutPicture(pixels), cover, QSizeF());
    cell->setHighlighted(false, false);  // at rest, titled by its type
    return cell;
}

std::unique_ptr<QWidget> fileCuts() {
    auto board = std::make_unique<CellBoard>();
    const QSize tile(100, 100);
    int x = 8;
    // Each tile moves x on by 108. Five tiles start at 8, 116, 224, 332 and 440, and the last ends
    // at 540, which with a margin of 8 makes the registered width of 548. A sixth tile would need
    // a wider picture.
    const auto add = [&](std::unique_ptr<FileCutCell> cell) {
        board->addPainted(std::move(cell), QRect(QPoint(x, 8), tile));
        x += tile.width() + 8;
    };
    add(fileCut(FileCutType::png, QSize(16, 16), false));
    // This tile and the next use the same wide picture, so the cover flag and the type title are
    // what set them apart.
    add(fileCut(FileCutType::svg, QSize(400, 100), false));
    add(fileCut(FileCutType::jpg, QSize(400, 100), true));
    auto lit = fileCut(FileCutType::pdf, QSize(120, 90), false);
    // fileCut leaves the tile at rest, so the highlight has to be set afterwards.
    lit->setHighlighted(true, false);
    add(std::move(lit));
    auto copied = fileCut(FileCutType::png, QSize(120, 90), false);
    copied->setHighlighted(true, false);
    // The title comes after the highlight because setHighlighted sets titles too, as fileCut
    // relies on for the type name.
    copied->setTitle(QStringLiteral("Copied"), QColor::fromRgbF(1, 0.38f, 0.38f));
    add(std::move(copied));
    return board;
}

// Builders that take an argument are wrapped in lambdas, the others are named directly. Either way
// the session and its objects come into being only when a style case is built, not during static
// initialisation.
const ScreenCaseRegistrar textCellsRegistrar({
    {QStringLiteral("textcells"), QStringLiteral("style-cards"), QSize(830, 470), styleCards},
    {QStringLiteral("textcells"), QStringLiteral("style-install-menu-missing"), QSize(120, 28),
     [] { return installMenu(missingFontStyle()); }},
    {QStringLiteral("textcells"), QStringLiteral("style-install-menu-system"), QSize(190, 56),
     [] { return installMenu(systemFontStyle()); }},
    {QStringLiteral("textcells"), QStringLiteral("inspector-rows"), QSize(240, 300), inspectorRows},
    {QStringLiteral("textcells"), QStringLiteral("code-snippets"), QSize(240, 170), codeSnippets},
    {QStringLiteral("textcells"), QStringLiteral("file-cuts"), QSize(548, 116), fileCuts},
});

}  // namespace
}  // namespace plimo::app::screens
