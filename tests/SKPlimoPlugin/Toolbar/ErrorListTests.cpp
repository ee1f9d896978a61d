// The list of objects a sync left out: each row's title and preview, drawn once
// per object from the side the object has.
#include <QBuffer>
#include <QImage>
#include <QListView>
#include <QTest>

#include <any>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "SKPlimoPlugin/Core/SKPManager.hpp"
#include "SKPlimoPlugin/Sync/SKPSyncObject.hpp"
#include "SKPlimoPlugin/Toolbar/SKPErrorListController.hpp"

namespace skp {
namespace {

using nlohmann::json;

std::string errorListPreviewPNG(QColor colour) {
    QImage image(20, 10, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

TEST(SKPErrorList, RowsShowTheirColourOrTheirPreviewFromTheSideTheyHave) {
    // Refused in a push: a symbol of the document. Not loaded in a pull: a kit
    // symbol with no document side. And a colour, which shows itself.
    auto pushed = std::make_shared<SKPSyncObject>(SKPSyncObject::withSketchObject(
        "D1", {{"sync_id", "S1"}, {"type", "SKETCH_SYMBOL"}, {"name", "Buttons/Primary"}}, json::object()));
    pushed->setError({{"message", "Too large"}});
    auto pulled = std::make_shared<SKPSyncObject>(SKPSyncObject::withPlimoData(
        {{"sync_id", "S2"}, {"type", "SKETCH_SYMBOL"}, {"name", "Icons/Star"}, {"uuid", "A2"}}));
    auto colour = std::make_shared<SKPSyncObject>(
        SKPSyncObject::withSketchObject("D3",
                                        {{"sync_id", "S3"},
                                         {"type", "COLOR"},
                                         {"color", {{"hue", 0}, {"saturation", 1}, {"brightness", 1}, {"alpha", 1}}}},
                                        json::object()));

    std::map<std::string, int> drawn;     // document ids drawn by the script half
    std::map<std::string, int> requests;  // paths asked of Plimo
    std::vector<SKPManager::Completion> pending;
    PreviewSource source{
        [&](SKPAction& action) {
            ++drawn[std::any_cast<std::string>(action.object())];
            action.success(errorListPreviewPNG(Qt::green));
            return true;
        },
        [&](const std::string&, const std::string& path, std::optional<json>, SKPManager::Completion done) {
            ++requests[path];
            pending.push_back(std::move(done));
        }};
    SKPErrorListController list({pushed, pulled, colour}, nullptr, source);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    for (int repaint = 0; repaint < 3; ++repaint) {
        list.list().viewport()->repaint();
    }
    EXPECT_EQ(drawn, (std::map<std::string, int>{{"D1", 1}}));
    EXPECT_EQ(requests, (std::map<std::string, int>{{"/v1/asset/A2?preview=true", 1}}));
    EXPECT_EQ(list.preview(*pushed).pixelColor(0, 0), QColor(Qt::green));
    EXPECT_TRUE(list.preview(*pulled).isNull()) << "until Plimo answers";

    EXPECT_EQ(SKPErrorListController::titleForObject(*pushed), "Buttons/Primary");
    EXPECT_EQ(SKPErrorListController::titleForObject(*pulled), "Icons/Star");
    EXPECT_EQ(SKPErrorListController::titleForObject(*colour), "#FF0000");
}

TEST(SKPErrorList, AColourShowsTheSideItHasInThatSidesUnits) {
    // The document gives fractions, Plimo degrees and percent; a colour pulled
    // without a document side shows the kit's value, not black.
    const json documentSide = {{"sync_id", "S1"},
                               {"type", "COLOR"},
                               {"color", {{"hue", 0.5}, {"saturation", 1}, {"brightness", 1}, {"alpha", 0.5}}}};
    const json kitSide = {{"sync_id", "S1"},
                          {"type", "COLOR"},
                          {"name", "Brand"},
                          {"uuid", "A1"},
                          {"color", {{"hue", 240}, {"saturation", 100}, {"brightness", 50}, {"alpha", 100}}}};
    const auto documentOnly = SKPSyncObject::withSketchObject("D1", documentSide, json::object());
    const auto kitOnly = SKPSyncObject::withPlimoData(kitSide);
    auto both = SKPSyncObject::withSketchObject("D1", documentSide, json::object());
    both.setPlimoJSON(kitSide);
    EXPECT_EQ(SKPErrorListController::titleForObject(documentOnly), "#00FFFF 50.00%");
    EXPECT_EQ(SKPErrorListController::titleForObject(kitOnly), "#000080");
    EXPECT_EQ(SKPErrorListController::titleForObject(both), "#00FFFF 50.00%");
}

}  // namespace
}  // namespace skp
