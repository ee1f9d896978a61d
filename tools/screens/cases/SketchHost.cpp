// Screen cases of the design tool stand-in's document window: a new, empty
// document, and a small document with two pages and a selection; its File and
// Edit menus, and the question before unsaved changes are lost.
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "Platform/Archive/ZipWriter.hpp"
#include "SketchHost/Document/SketchDocument.hpp"
#include "tools/plimo-sketch-host/DocumentWindow.hpp"
#include "tools/plimo-sketch-host/HostApplication.hpp"
#include "tools/plimo-sketch-host/HostDocument.hpp"
#include "tools/screens/ScreenCase.hpp"

namespace plimo::app::screens {
namespace {

// Shows the host's document window, its menus and its question about unsaved changes, using
// documents written for the purpose. This function has `write` create a file, opens it through the
// normal reader, applies the selection and gives the document to a new window, so the order is
// fixed: write, open, select, show. The menu cases instead start a complete host application on
// the sample document and move one menu out of its window. Both ways share writeSampleDocument,
// whose layer IDs the selection case refers to.
std::unique_ptr<QWidget> documentWindowFor(const std::function<void(const std::filesystem::path&)>& write,
                                           const std::vector<std::string>& selection) {
    QTemporaryDir folder;
    const std::filesystem::path file = (folder.path() + "/Product Card.sketch").toStdString();
    write(file);
    auto document = sk::SketchDocument::open(file);
    document->select(selection);
    auto window = std::make_unique<sk::DocumentWindow>();
    window->show(*document);
    return window;
}

// Writes a zip archive holding the metadata, the document and one JSON entry per page. A page
// reference such as "pages/P1" must match an entry of that name plus ".json", so adding a page
// means changing both places.
void writeSampleDocument(const std::filesystem::path& file) {
    ZipWriter writer(file);
    const auto add = [&](const std::string& name, const nlohmann::ordered_json& value) {
        // The text is kept in a variable because the span below points into it and must stay valid
        // during the call.
        const std::string text = value.dump();
        writer.addEntry(name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    };
    // Children are passed as a braced list of layers, which becomes a JSON array because its
    // elements are objects. The first page nests this way: A1 holds G1, I1 and B1, and G1 holds T1
    // and T2.
    const auto layer = [](const char* id, const char* name, const char* kind, nlohmann::ordered_json children) {
        return nlohmann::ordered_json{{"_class", kind}, {"do_objectID", id}, {"name", name}, {"layers", children}};
    };
    // An explicit empty array, since empty braces would give a JSON null instead of a list without
    // layers.
    const auto none = nlohmann::ordered_json::array();
    // Uses the host's own constant, so the sample follows when the format version changes.
    add("meta.json", {{"version", sk::kDocumentFormatVersion}});
    add("document.json", {{"_class", "document"},
                          {"do_objectID", "D"},
                          {"pages",
                           {{{"_class", "MSJSONFileReference"}, {"_ref", "pages/P1"}},
                            {{"_class", "MSJSONFileReference"}, {"_ref", "pages/P2"}}}}});
    add("pages/P1.json",
        {{"_class", "page"},
         {"do_objectID", "P1"},
         {"name", "Cards"},
         {"layers",
          {layer(
              "A1", "Product Card", "artboard",
              {layer("G1", "Header", "group", {layer("T1", "Title", "text", none), layer("T2", "Price", "text", none)}),
               layer("I1", "Photo", "bitmap", none), layer("B1", "Buy Button", "symbolInstance", none)})}}});
    add("pages/P2.json", {{"_class", "page"},
                          {"do_objectID", "P2"},
                          {"name", "Symbols"},
                          {"layers", {layer("S1", "Button/Primary", "symbolMaster", none)}}});
    // A zip archive gets its directory at the end, so the file must be finished before the callers
    // open it.
    writer.finish();
}

// One menu of a document window as the host makes it, shown open.
class HostMenuScreen : public QWidget {
public:
    // The title has to equal the menu's text exactly; if none matches, the widget simply stays
    // empty.
    explicit HostMenuScreen(const QString& title) {
        const std::filesystem::path file = (folder_.path() + "/Product Card.sketch").toStdString();
        writeSampleDocument(file);
        sk::HostOptions options;
        // Points into the temporary folder, where nothing is put, so plug-ins installed on the
        // machine do not affect the menus.
        options.pluginsFolder = (folder_.path() + "/plugins").toStdString();
        options.headless = true;
        // start() opens the file named here, and the loop below depends on that when it takes the
        // first open document.
        options.commandLine = {file.string()};
        host_ = std::make_unique<sk::HostApplication>(options, "plimo-sketch-host", std::vector<std::string>());
        host_->start();
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // Taken out of the window's menu bar into this widget, where it shows open.
        for (QAction* top : host_->openDocuments().front()->window().menuBar()->actions()) {
            if (top->menu() != nullptr && top->text() == title) {
                QMenu* menu = top->menu();
                // A menu is normally a popup window. The Widget flag turns it into an ordinary
                // child that the layout can place, and this widget becomes its owner.
                menu->setParent(this, Qt::Widget);
                layout->addWidget(menu);
            }
        }
        // Takes the spare height, so the menu keeps its natural size at the top.
        layout->addStretch(1);
    }

private:
    // Declared before the host and therefore destroyed after it, so the document's folder exists
    // for as long as the host runs.
    QTemporaryDir folder_;
    // Kept as a member so that the host and its document stay alive while the menu is on show.
    std::unique_ptr<sk::HostApplication> host_;
};

const ScreenCaseRegistrar registrar({
    {QStringLiteral("sketch-host"), QStringLiteral("file-menu"), QSize(300, 180),
     [] { return std::make_unique<HostMenuScreen>("File"); }},
    {QStringLiteral("sketch-host"), QStringLiteral("edit-menu"), QSize(260, 110),
     [] { return std::make_unique<HostMenuScreen>("Edit"); }},
    {QStringLiteral("sketch-host"), QStringLiteral("unsaved-changes-question"), QSize(460, 170),
     [] { return std::unique_ptr<QWidget>(sk::makeUnsavedChangesQuestion("Product Card", nullptr)); }},
    {QStringLiteral("sketch-host"), QStringLiteral("document-window-empty"), QSize(800, 520),
     [] { return documentWindowFor([](const auto& file) { sk::SketchDocument::writeEmpty(file); }, {}); }},
    {QStringLiteral("sketch-host"), QStringLiteral("document-window-selection"), QSize(800, 520),
     [] {
         // The IDs of the Title and Price layers in writeSampleDocument; they must exist there for
         // the selection to show.
         return documentWindowFor(writeSampleDocument, {"T1", "T2"});
     }},
});

}  // namespace
}  // namespace plimo::app::screens
