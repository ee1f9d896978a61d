// Screen cases of the font panel (the family list, the loading and empty rows, a
// family's faces checked for fonts and for a text style, update mode, the web
// catalogue, unreachable and empty, the "Creating Font" overlay) and of the export dialog's format list.
// The families come from a fixed list, so the pictures do not depend on the fonts
// of the machine.
#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>

#include "PlimoCore/Errors/SyncError.hpp"
#include "PlimoCore/Models/Catalog/FontProvider.hpp"
#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/FlowGridView.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalController.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/Toolbar.hpp"
#include "PlimoApp/PUIKit/UIClock.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/Panels/ExportAccessory/ExportViewController.hpp"
#include "PlimoApp/UI/Panels/FontPanel/CheckboxCell.hpp"
#include "PlimoApp/UI/Panels/FontPanel/FontPanel.hpp"
#include "tools/screens/ScreenCase.hpp"

namespace plimo::app::screens {
namespace {

// How the provider answers the family list.
enum class Listing { fromList, never, unreachable, empty };

// Answers from a fixed list, or as `listing` says.
class ScreenFontProvider : public FontProvider {
public:
    ScreenFontProvider(std::string source, Listing listing) : source_(std::move(source)), listing_(listing) {}

    // Calls the completion before returning, and at most once. The query is matched as a
    // case-insensitive substring of the family name: "sans" keeps four of the seven local names,
    // "zzz" keeps none, and an empty query keeps them all, since a string contains the empty one.
    void families(const std::string& query, FamiliesCompletion completion) override {
        switch (listing_) {
        case Listing::fromList: break;
        // The completion is dropped uncalled, so the request stays open and the panel is left
        // waiting for its list.
        case Listing::never: return;
        case Listing::unreachable:
            completion(SyncError(SyncError::Code::connectionFailed, std::string("Unable to connect")));
            return;
        // An empty vector is a successful answer without families, a different outcome for the
        // panel than the error above.
        case Listing::empty: completion(std::vector<FontFamily>()); return;
        }
        std::vector<FontFamily> found;
        for (const FontFamily& family : listed()) {
            if (QString::fromStdString(family.name).contains(QString::fromStdString(query), Qt::CaseInsensitive)) {
                found.push_back(family);
            }
        }
        completion(std::move(found));
    }
    // Does not look at `listing_`, so faces are answered even by a provider whose family list
    // fails or never comes. The faces passed on are those of the entry built here, not those in
    // the argument, and an unknown family gets an empty list rather than an error.
    void variants(const FontFamily& family, VariantsCompletion completion) override {
        for (const FontFamily& candidate : listed()) {
            if (candidate == family) {
                completion(candidate.variants);
                return;
            }
        }
        completion(std::vector<FontVariant>());
    }

private:
    // Builds the whole list anew on each call. Any source other than the web one gets the local
    // names, and each family carries `source_`, which is why the cases that select a family by
    // hand write "file" as its source.
    std::vector<FontFamily> listed() const {
        const std::vector<std::string> names =
            source_ == FontPanel::kWebSource
                ? std::vector<std::string>{"Inter",  "Lora",        "Merriweather", "Nunito Sans", "Playfair Display",
                                           "Roboto", "Source Serif"}
                : std::vector<std::string>{"Cantarell",    "DejaVu Sans",     "DejaVu Sans Mono",
                                           "DejaVu Serif", "Liberation Sans", "Noto Sans",
                                           "Ubuntu"};
        std::vector<FontFamily> families;
        for (const std::string& name : names) {
            FontFamily family{name, source_, {}};
            for (const char* face : {"Book", "Oblique", "Bold", "Bold Oblique", "Condensed"}) {
                // The font name is family, hyphen and face with all spaces removed: "DejaVu Sans"
                // with "Bold Oblique" becomes "DejaVuSans-BoldOblique". The face's own label keeps
                // its space.
                std::string fontName = name + "-" + face;
                std::erase(fontName, ' ');
                family.variants.push_back({face, fontName});
            }
            families.push_back(family);
        }
        return families;
    }

    // Either the web source's identifier or "file", as the factory in fontPanelScreen decides.
    std::string source_;
    Listing listing_;
};

// The cast is unchecked, so this may run only while fontPanelScreen has its ManualClock installed.
// Time moves by frame intervals instead of one jump, so animations pass through their intermediate
// frames.
void settleFontPanel(double seconds) {
    static_cast<ManualClock&>(UIClock::current()).advanceInSteps(seconds, AnimationEngine::kFrameInterval);
}

// A window with the panel presented in it; `prepare` runs once it is shown.
template <typename Prepare>
std::unique_ptr<QWidget> fontPanelScreen(FontPanel::Action action, bool silent, Prepare prepare,
                                         Listing web = Listing::fromList) {
    // Installed before the panel exists, so that whatever its construction and presentation start
    // is timed by this clock and not by real time.
    UIClock::install(std::make_unique<ManualClock>());
    auto root = std::make_unique<QWidget>();
    root->resize(720, 640);
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, style::lightFillColor());
    root->setPalette(palette);
    // Has to be set before show(): the widget then counts as shown and gets its layout, but no
    // window appears on the screen.
    root->setAttribute(Qt::WA_DontShowOnScreen);
    root->show();
    // Both values are captured by copy, because the panel can hold on to this factory after the
    // function has returned.
    auto* panel = new FontPanel(std::move(action), [silent, web](const std::string& identifier) {
        // `silent` wins over everything else, and `web` touches the web source alone. With `web`
        // unreachable the panel still opens on its local families, and the error comes up once the
        // source is switched.
        const bool fromWeb = identifier == FontPanel::kWebSource;
        return std::make_unique<ScreenFontProvider>(fromWeb ? identifier : "file",
                                                    silent ? Listing::never : (fromWeb ? web : Listing::fromList));
    });
    auto* modal = new ModalController();
    modal->present(panel, root.get());
    // Lets the presentation come to rest first, so `prepare` acts on a settled panel. The second
    // after it gives time to what `prepare` itself started.
    settleFontPanel(2);
    prepare(*panel);
    settleFontPanel(1);
    // findChildren searches the whole tree below the root, so leftover animations of nested
    // widgets are removed too. This happens while the manual clock is still in place; the picture
    // then keeps the state reached.
    for (QObject* child : root->findChildren<QObject*>()) {
        AnimationEngine::shared().removeAll(child);
    }
    UIClock::install(nullptr);
    return root;
}

// Finds the button by its object name. If no button has that name nothing is clicked, no error is
// raised, and the case shows the source that was already open.
void showWebCatalogue(FontPanel& panel) {
    if (auto* web = panel.sourceToolbar()->findChild<QAbstractButton*>(QStringLiteral("source-google-fonts"))) {
        web->click();
    }
}

// `rows` are positions in the list's model. The layout is brought up to date before cells are
// asked for, and index and cell are looked up again for each row, so neither is kept across a
// checkboxSelected() call. A row whose cell is missing or of another type is skipped.
void checkFontRows(FontPanel& panel, const std::vector<int>& rows) {
    FlowGridView& list = *panel.collectionView();
    list.relayout();
    for (const int row : rows) {
        if (auto* box = dynamic_cast<CheckboxCell*>(panel.cells()->cellForIndex(list.model()->index(row, 0)))) {
            box->checkboxSelected();
        }
    }
}

FontPanel::Action fontsAction() { return FontPanel::Create{InsertMark::section(nullptr), false}; }

std::unique_ptr<QWidget> exportFormats() {
    auto dialog = std::make_unique<QFileDialog>(nullptr, QStringLiteral("Export"));
    // Qt's own dialog is built from widgets, which the accessory can be attached to and a picture
    // can be taken of; a native dialog offers neither.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDirectory(QDir::tempPath());
    // A shared instance, so the types set below stay with it after this case.
    ExportViewController& accessory = ExportViewController::shared(nullptr);
    accessory.attach(*dialog);
    accessory.setTypes({FileCutType::svg, FileCutType::pdf, FileCutType::png, FileCutType::sketch});
    dialog->selectFile(QStringLiteral("Logo.svg"));
    dialog->setAttribute(Qt::WA_DontShowOnScreen);
    dialog->resize(760, 460);
    dialog->show();
    return dialog;
}

// The entries hold functions, not widgets: this constant is initialised before main, when there is
// no QApplication to build a widget under. The sizes repeat those set in fontPanelScreen and
// exportFormats and should change together with them.
const ScreenCaseRegistrar registrar({
    {QStringLiteral("FontPanel"), QStringLiteral("installed-families"), QSize(720, 640),
     [] { return fontPanelScreen(fontsAction(), false, [](FontPanel&) {}); }},
    {QStringLiteral("FontPanel"), QStringLiteral("loading-row"), QSize(720, 640),
     [] { return fontPanelScreen(fontsAction(), true, [](FontPanel&) {}); }},
    {QStringLiteral("FontPanel"), QStringLiteral("no-results"), QSize(720, 640),
     [] {
         return fontPanelScreen(fontsAction(), false, [](FontPanel& panel) {
             // Sets what the field displays; the query itself is passed to loadFamilies directly,
             // so both have to carry the same text.
             panel.searchBar().textField()->setText(QStringLiteral("zzz"));
             panel.loadFamilies(QStringLiteral("zzz"));
         });
     }},
    {QStringLiteral("FontPanel"), QStringLiteral("fonts-two-checked"), QSize(720, 640),
     [] {
         return fontPanelScreen(fontsAction(), false, [](FontPanel& panel) {
             panel.setSelectedFamily(FontFamily{"DejaVu Sans", "file", {}});
             checkFontRows(panel, {0, 2});
         });
     }},
    {QStringLiteral("FontPanel"), QStringLiteral("text-style-one-checked"), QSize(720, 640),
     [] {
         return fontPanelScreen(FontPanel::Create{InsertMark::section(nullptr), true}, false, [](FontPanel& panel) {
             panel.setSelectedFamily(FontFamily{"DejaVu Serif", "file", {}});
             // The same rows as in fonts-two-checked, but the action was created with `true`, for
             // a text style, where a single check is expected to remain.
             checkFontRows(panel, {0, 2});
         });
     }},
    {QStringLiteral("FontPanel"), QStringLiteral("update-stored-face"), QSize(720, 640),
     [] {
         return fontPanelScreen(FontPanel::Update{nullptr}, false, [](FontPanel& panel) {
             panel.searchBar().setText(QStringLiteral("Noto Sans"));
             panel.setSelectedFamily(FontFamily{"Noto Sans", "file", {}}, "notosans-bold");
         });
     }},
    {QStringLiteral("FontPanel"), QStringLiteral("web-catalogue"), QSize(720, 640),
     [] { return fontPanelScreen(fontsAction(), false, showWebCatalogue); }},
    {QStringLiteral("FontPanel"), QStringLiteral("web-catalogue-unreachable"), QSize(720, 640),
     [] { return fontPanelScreen(fontsAction(), false, showWebCatalogue, Listing::unreachable); }},
    {QStringLiteral("FontPanel"), QStringLiteral("web-catalogue-empty"), QSize(720, 640),
     [] { return fontPanelScreen(fontsAction(), false, showWebCatalogue, Listing::empty); }},
    {QStringLiteral("FontPanel"), QStringLiteral("creating-font"), QSize(720, 640),
     [] {
         return fontPanelScreen(fontsAction(), false,
                                [](FontPanel& panel) { panel.showLoading(QStringLiteral("Creating Font")); });
     }},
    {QStringLiteral("FontPanel"), QStringLiteral("export-formats"), QSize(760, 460), exportFormats},
});

}  // namespace
}  // namespace plimo::app::screens
