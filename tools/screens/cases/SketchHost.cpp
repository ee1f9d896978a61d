// Screen cases of the design tool stand-in's document window: a new, empty
// document, and a small document with two pages and a selection.
#include <QDir>
#include <QTemporaryDir>

#include "Platform/Archive/ZipWriter.hpp"
#include "SketchHost/Document/SketchDocument.hpp"
#include "tools/plimo-sketch-host/DocumentWindow.hpp"
#include "tools/screens/ScreenCase.hpp"

namespace plimo::app::screens {
namespace {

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

void writeSampleDocument(const std::filesystem::path& file) {
    ZipWriter writer(file);
    const auto add = [&](const std::string& name, const nlohmann::ordered_json& value) {
        const std::string text = value.dump();
        writer.addEntry(name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    };
    const auto layer = [](const char* id, const char* name, const char* kind, nlohmann::ordered_json children) {
        return nlohmann::ordered_json{{"_class", kind}, {"do_objectID", id}, {"name", name}, {"layers", children}};
    };
    const auto none = nlohmann::ordered_json::array();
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
    writer.finish();
}

const ScreenCaseRegistrar registrar({
    {QStringLiteral("sketch-host"), QStringLiteral("document-window-empty"), QSize(800, 520),
     [] { return documentWindowFor([](const auto& file) { sk::SketchDocument::writeEmpty(file); }, {}); }},
    {QStringLiteral("sketch-host"), QStringLiteral("document-window-selection"), QSize(800, 520),
     [] {
         return documentWindowFor(writeSampleDocument, {"T1", "T2"});
     }},
});

}  // namespace
}  // namespace plimo::app::screens
