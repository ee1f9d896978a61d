// The inspector column: empty, and the asset panel for a vector file, a colour with
// one format row under the pointer, a text style, a design-tool layer style and a
// released item; the name being edited, the tag input holding text and a section
// header under the pointer with its button; a cut tile just copied; a colour's code
// and a layer style's CSS shown; the panel of several assets with tag counts, with
// the code of their colours, and with only locked assets.
#include <QCoreApplication>
#include <QEnterEvent>
#include <algorithm>
#include <memory>
#include <string>

#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/Misc/ItemSelection.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/CollectionViewCells/ButtonFooterView.hpp"
#include "PlimoApp/UI/CollectionViewCells/TextCell.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/ColorFormatCell.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/InputFooterView.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/InspectorController.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/InspectorSectionHeader.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/ItemInspector.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/MultiItemInspector.hpp"
#include "tools/screens/ScreenCase.hpp"

namespace plimo::app::screens {
namespace {

// Builders resize their columns to this and the registrar passes it with each case, so a change
// here keeps the two in step.
const QSize kInspectorScreenSize{240, 640};

// A kit "Brand Basics" whose draft and first release each place one asset.
struct InspectorLibrary {
    // Everything the cases insert goes into this session's main context, which inspectorAsset()
    // fetches anew on each call. The session therefore has to stay as long as cases are being
    // built.
    std::shared_ptr<Session> session;
    std::shared_ptr<ScopeKit> kit;
    // Version number 0, "0.0". Assets asked for with `released` false are placed here.
    std::shared_ptr<KitVersion> draft;
    // Version number 1, "1.0", in the same kit with the same permissions. Assets asked for with
    // `released` true are placed here.
    std::shared_ptr<KitVersion> release;
};

// One library is shared by the cases, and nothing is taken out of it between them. Items pile up
// in a single context, so each call of inspectorAsset() needs an id that no other case uses, which
// is why two cases of the same orange go by "orange" and "code".
InspectorLibrary& inspectorLibrary() {
    // The lambda runs on the first call only, when a case first needs an item. The empty column
    // never gets here, as columnShowing() leaves the library alone for a null item.
    static InspectorLibrary made = [] {
        ensureScreensConfig();
        InspectorLibrary library;
        library.session = makeScreensSession();
        ObjectContext& context = *library.session->mainMOC();
        auto space = makeScreensSpace(context, "S1", "Studio");
        library.kit = makeScreensKit(context, space, "K1", "Brand Basics");
        // The rights belong to the kit, so draft and release share them. What sets a released item
        // apart in these cases is its version and its empty notes, not a lack of permission.
        library.kit->setPermissions("view,edit,edit_content");
        // The first pass makes number 0 with identifier "0.0" and stores it as the draft, the
        // second makes number 1 with "1.0" and stores it as the release.
        for (std::int64_t number : {0, 1}) {
            auto version = context.insertNewObject<KitVersion>(KitVersion::entityName);
            version->setKitID("K1");
            version->setVersionNumber(number);
            version->setVersionIdentifier(number == 0 ? "0.0" : "1.0");
            version->setScopeID("S1");
            version->setStatus("active");
            (number == 0 ? library.draft : library.release) = version;
        }
        // A teammate the assets name as their uploader.
        (void)Account::insertOrUpdate({{"id", "7"}, {"name", "Robin Teammate"}}, &context);
        return library;
    }();
    return made;
}

// Inserts an Asset and an Item into the shared context and ties them together both by object and
// by id: "m1" gives the item "m1" and the asset "asset-m1". The objects are inserted but not saved
// here. Callers may still add to the asset, as inspectorColour() and textStyleCase() do, but
// should finish before columnShowing() configures the panel.
std::shared_ptr<Item> inspectorAsset(const std::string& id, const std::string& name, AssetType type, bool released,
                                     const std::string& keywords = "") {
    InspectorLibrary& library = inspectorLibrary();
    ObjectContext& context = *library.session->mainMOC();
    // Both branches name members of the static library, so the reference binds to one of them and
    // not to a temporary.
    const std::shared_ptr<KitVersion>& version = released ? library.release : library.draft;
    auto asset = context.insertNewObject<Asset>(Asset::entityName);
    asset->setID("asset-" + id);
    asset->setScopeID("S1");
    asset->setType(rawValue(type));
    asset->setName(name);
    // Size and dimensions are the same for every type, colours and text styles included; a case
    // that needs others has to set them on the asset afterwards.
    asset->setFileSize(48'200);
    asset->setWidth(120);
    asset->setHeight(80);
    // Fixed calendar days, taken as midnight UTC, keep the clock out of the data, so the stored
    // dates are equal from run to run.
    asset->setCreatedAt(Date(std::chrono::sys_days(std::chrono::year(2026) / 3 / 4)));
    asset->setUpdatedAt(Date(std::chrono::sys_days(std::chrono::year(2026) / 3 / 9)));
    // Has to equal the id of the account inserted in inspectorLibrary(), or the uploader has no
    // account to be matched with.
    asset->setCreatedBy("7");
    // The optional holds a value either way: a released asset gets an empty string, not an absent
    // note. Each draft asset gets the same sentence, whatever its type.
    asset->setNotes(std::optional<std::string>(released ? "" : "The orange of our wordmark."));
    // Without keywords the setter is skipped, so the attribute stays as a new asset has it instead
    // of being set to an empty string.
    if (!keywords.empty()) {
        asset->setKeywords(keywords);
    }
    auto item = context.insertNewObject<Item>(Item::entityName);
    item->setID(id);
    item->setKitID("K1");
    // The number is read from the version linked on the next line, so the two cannot disagree.
    item->setVersionNumber(version->versionNumber());
    item->setVersion(version);
    item->setStatus("active");
    item->setType("asset");
    // The relation and the plain id are set together and must name the same asset.
    item->setAsset(asset);
    item->setAssetID(asset->id());
    return item;
}

// Builds a column at the case's size and, for an item, fills the single-item panel before showing
// it. A null item skips both steps and leaves the column empty. The concrete type is returned so
// that callers can reach itemVC() and change the panel further before handing the column over as a
// QWidget.
std::unique_ptr<InspectorController> columnShowing(const std::shared_ptr<Item>& item) {
    auto column = std::make_unique<InspectorController>();
    column->resize(kInspectorScreenSize);
    if (item) {
        ItemInspector* panel = column->itemVC();
        panel->configure(inspectorLibrary().kit, item);
        column->show(panel);
    }
    return column;
}

// Takes the item from inspectorAsset() and hangs a Color on its asset, since the asset type alone
// carries no colour value. Components are fractions from 0 to 1, the last one being the opacity.
std::shared_ptr<Item> inspectorColour(const std::string& id, const std::string& name, const ColorValue& value,
                                      bool released = false, const std::string& keywords = "") {
    const auto item = inspectorAsset(id, name, AssetType::color, released, keywords);
    auto color = inspectorLibrary().session->mainMOC()->insertNewObject<Color>(Color::entityName);
    color->setAsset(item->asset());
    color->update(value);
    return item;
}

// Presses the button of the footer of `panel`'s section `identifier`.
template <typename Panel>
void pressFooter(Panel& panel, InspectorSection::Identifier identifier) {
    // The template serves both ItemInspector and MultiItemInspector, which need only
    // sectionIndex() and listView(). If the section is absent, or its footer is missing or of
    // another class, the pointer is null and nothing is pressed; the case then renders unpressed
    // without any error.
    const std::optional<int> section = panel.sectionIndex(identifier);
    if (auto* footer = section ? qobject_cast<ButtonFooterView*>(panel.listView()->supplementaryView(
                                     InspectorListDataSource::Supplementary::footer, *section))
                               : nullptr) {
        footer->button()->click();
    }
}

std::unique_ptr<QWidget> colourCase() {
    const auto item = inspectorColour("orange", "Plimo Orange", ColorValue(1.0, 0.42, 0.1, 1.0), false, "brand,warm");
    auto column = columnShowing(item);
    // The path is section 1, row 2, both counted from zero. The cast gives null if that place
    // holds no cell or another kind, so a change in the panel's section order would drop the
    // highlight from the picture silently.
    if (auto* format = qobject_cast<ColorFormatCell*>(column->itemVC()->listView()->cellForRow({1, 2}))) {
        format->setHighlighted(true, false);
    }
    return column;
}

// Shared by the plain and the CSS case, which pass different ids because both items land in the
// same library.
std::unique_ptr<InspectorController> layerStyleColumn(const std::string& id) {
    const auto item = inspectorAsset(id, "Card Shadow", AssetType::skLayerStyle, false, "cards");
    // Set before columnShowing(), so the attributes are already on the asset when the panel is
    // configured with it.
    item->asset()->setMetaValue({{"fills", {"0.98,0.98,0.98,1"}},
                                 {"borders", {"0.85,0.85,0.85,1,inside,1"}},
                                 {"shadows", {"0,0,0,0.2,0,2,6,0"}}},
                                AssetMeta::Key::sketchStyleAttributes);
    return columnShowing(item);
}

std::unique_ptr<QWidget> layerStyleCase() { return layerStyleColumn("card"); }

// For a colour, the button that brings up the code sits in the footer of the alternateCuts
// section, the same section that holds the file tiles of a vector asset.
std::unique_ptr<QWidget> colourCodeCase() {
    auto column = columnShowing(inspectorColour("code", "Plimo Orange", ColorValue(1.0, 0.42, 0.1, 1.0)));
    pressFooter(*column->itemVC(), InspectorSection::Identifier::alternateCuts);
    return column;
}

// Uses its own id, then presses the footer of the style attributes section, where layerStyleCase()
// leaves it alone.
std::unique_ptr<QWidget> layerStyleCSSCase() {
    auto column = layerStyleColumn("card-css");
    pressFooter(*column->itemVC(), InspectorSection::Identifier::styleAttributes);
    return column;
}

// The column showing the panel of several assets for `items`; the selection lives with the column.
std::unique_ptr<InspectorController> columnShowingSeveral(const std::vector<std::shared_ptr<Item>>& items) {
    auto column = std::make_unique<InspectorController>();
    column->resize(kInspectorScreenSize);
    // Parented to the column, which deletes it; the raw `new` needs no matching delete.
    auto* selection = new ItemSelection(column.get());
    for (const std::shared_ptr<Item>& item : items) {
        selection->add(item, inspectorLibrary().kit);
    }
    InspectorPanel* panel = column->multiItemVC();
    // Comes after the loop, so the panel is updated from the complete selection and not from part
    // of it.
    panel->updateFromSelection(*selection);
    column->show(panel);
    return column;
}

// The tags overlap on purpose of counting: "logo" is on two assets, "print" and "dark" on one
// each, and "brand" on three, with a fourth spelled "Brand". Counting by exact spelling would give
// 3 and 1, ignoring case 4, so the picture tells which rule the panel follows.
std::unique_ptr<QWidget> severalCountsCase() {
    return columnShowingSeveral({inspectorAsset("m1", "Wordmark", AssetType::svg, false, "logo,brand,print"),
                                 inspectorAsset("m2", "Badge", AssetType::svg, false, "logo,brand"),
                                 inspectorColour("m3", "Plimo Orange", ColorValue(1.0, 0.42, 0.1, 1.0), false, "brand"),
                                 inspectorColour("m4", "Ink", ColorValue(0.1, 0.12, 0.2, 1.0), false, "Brand,dark")});
}

std::unique_ptr<QWidget> severalCodeCase() {
    auto column = columnShowingSeveral({inspectorColour("c1", "Plimo Orange", ColorValue(1.0, 0.42, 0.1, 1.0)),
                                        inspectorColour("c2", "Ink", ColorValue(0.1, 0.12, 0.2, 1.0)),
                                        inspectorColour("c3", "Sky", ColorValue(0.35, 0.7, 1.0, 1.0))});
    // multiItemVC() is used as a plain InspectorPanel elsewhere; the cast gives pressFooter() the
    // concrete class it works on.
    if (auto* panel = qobject_cast<MultiItemInspector*>(column->multiItemVC())) {
        pressFooter(*panel, InspectorSection::Identifier::colors);
    }
    return column;
}

// Every item is made with `released` true and so belongs to version 1. One draft asset among them
// would turn this into a mixed selection.
std::unique_ptr<QWidget> severalLockedCase() {
    return columnShowingSeveral({inspectorAsset("l1", "Hero Photo", AssetType::png, true, "photo,hero"),
                                 inspectorAsset("l2", "Team Photo", AssetType::jpg, true, "photo"),
                                 inspectorColour("l3", "Sand", ColorValue(0.93, 0.85, 0.7, 1.0), true)});
}

std::unique_ptr<QWidget> textStyleCase() {
    const auto item = inspectorAsset("body", "Body Text", AssetType::textStyle, false);
    // The type passed above only labels the asset; the style object itself is added here, before
    // the panel is configured.
    item->asset()->addTextStyle();
    return columnShowing(item);
}

std::unique_ptr<QWidget> nameEditingCase() {
    auto column = columnShowing(inspectorAsset("edit", "Wordmark", AssetType::svg, false, "logo"));
    if (auto* name = qobject_cast<TextCell*>(column->itemVC()->listView()->cellForRow({0, 0}))) {
        // Shown first because a hidden widget cannot take the keyboard focus that editing needs.
        // The call is qualified since the column's own show(panel) hides QWidget's show() without
        // arguments.
        column->QWidget::show();
        name->beginEditing();
    }
    return column;
}

// The text is only placed in the field, not submitted, so "print, dark" stands as pending input
// beside the existing tags "logo" and "primary".
std::unique_ptr<QWidget> tagInputCase() {
    auto column = columnShowing(inspectorAsset("tags", "Wordmark", AssetType::svg, false, "logo,primary"));
    ItemInspector* panel = column->itemVC();
    const std::optional<int> tags = panel->sectionIndex(InspectorSection::Identifier::tags);
    if (auto* footer = tags ? qobject_cast<InputFooterView*>(panel->listView()->supplementaryView(
                                  InspectorListDataSource::Supplementary::footer, *tags))
                            : nullptr) {
        footer->textField()->setText(QStringLiteral("print, dark"));
    }
    return column;
}

// A vector file's cut tiles after a double click on the PNG tile.
std::unique_ptr<QWidget> copiedCutCase() {
    auto column = columnShowing(inspectorAsset("cuts", "Wordmark", AssetType::svg, false, "logo"));
    ItemInspector* panel = column->itemVC();
    const std::optional<int> cuts = panel->sectionIndex(InspectorSection::Identifier::alternateCuts);
    // The iterators come from separate calls of cuts(), which compare properly only while it
    // returns a reference to one container.
    const auto png = std::find(panel->cuts().begin(), panel->cuts().end(), FileCutType::png);
    if (cuts && png != panel->cuts().end()) {
        // The row is the tile's distance from the start of cuts(): a PNG in second place gives row
        // 1. The copy is called directly, with no mouse events sent.
        panel->copyFileCut(IndexPath{*cuts, static_cast<int>(png - panel->cuts().begin())});
    }
    return column;
}

std::unique_ptr<QWidget> hoveredHeaderCase() {
    auto column = columnShowing(inspectorAsset("hover", "Wordmark", AssetType::svg, false, "logo"));
    ItemInspector* panel = column->itemVC();
    const std::optional<int> tags = panel->sectionIndex(InspectorSection::Identifier::tags);
    if (auto* header = tags ? qobject_cast<InspectorSectionHeader*>(panel->listView()->supplementaryView(
                                  InspectorListDataSource::Supplementary::header, *tags))
                            : nullptr) {
        // Colour and button are set before the pointer enters, so the header already has them when
        // it handles the event.
        header->setHoveredTitleColor(QColor(255, 97, 97));
        header->setHasButton(true);
        // Local, window and global position are all given as the same point, as no real pointer is
        // involved. sendEvent() delivers at once and does not take ownership, so the event can
        // live on the stack.
        QEnterEvent enter(QPointF(40, 10), QPointF(40, 10), QPointF(40, 10));
        QCoreApplication::sendEvent(header->view(), &enter);
    }
    return column;
}

// Built during static initialisation, it hands over group, name, size and a function that makes
// the widget. Passing functions keeps sessions and widgets from being created that early. Nothing
// else refers to the case functions, so a new case needs a row here to be reachable.
const ScreenCaseRegistrar inspectorRegistrar({
    {QStringLiteral("inspector"), QStringLiteral("empty"), kInspectorScreenSize, [] { return columnShowing(nullptr); }},
    {QStringLiteral("inspector"), QStringLiteral("asset-svg"), kInspectorScreenSize,
     [] { return columnShowing(inspectorAsset("svg", "Wordmark", AssetType::svg, false, "logo,primary")); }},
    {QStringLiteral("inspector"), QStringLiteral("asset-colour"), kInspectorScreenSize, colourCase},
    {QStringLiteral("inspector"), QStringLiteral("asset-text-style"), kInspectorScreenSize, textStyleCase},
    {QStringLiteral("inspector"), QStringLiteral("asset-layer-style"), kInspectorScreenSize, layerStyleCase},
    {QStringLiteral("inspector"), QStringLiteral("asset-released"), kInspectorScreenSize,
     [] { return columnShowing(inspectorAsset("png", "Hero Photo", AssetType::png, true)); }},
    {QStringLiteral("inspector"), QStringLiteral("name-editing"), kInspectorScreenSize, nameEditingCase},
    {QStringLiteral("inspector"), QStringLiteral("tag-input"), kInspectorScreenSize, tagInputCase},
    {QStringLiteral("inspector"), QStringLiteral("header-hovered"), kInspectorScreenSize, hoveredHeaderCase},
    {QStringLiteral("inspector"), QStringLiteral("cut-copied"), kInspectorScreenSize, copiedCutCase},
    {QStringLiteral("inspector"), QStringLiteral("colour-code"), kInspectorScreenSize, colourCodeCase},
    {QStringLiteral("inspector"), QStringLiteral("layer-style-css"), kInspectorScreenSize, layerStyleCSSCase},
    {QStringLiteral("inspector"), QStringLiteral("several-counts"), kInspectorScreenSize, severalCountsCase},
    {QStringLiteral("inspector"), QStringLiteral("several-code"), kInspectorScreenSize, severalCodeCase},
    {QStringLiteral("inspector"), QStringLiteral("several-locked"), kInspectorScreenSize, severalLockedCase},
});

}  // namespace
}  // namespace plimo::app::screens
