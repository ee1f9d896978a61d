// The panels' rows and their pictures by address: a picture replaces its row's
// image when it arrives, a failed load keeps the image, and a picture that arrives
// after the rows were replaced lands nowhere.
#include <QImage>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "PlimoApp/PUIKit/ImageLoading.hpp"
#include "PlimoApp/UI/Panels/PanelListModel.hpp"

namespace plimo::app {
namespace {

// Holds each load until the test answers it.
class HeldLoader : public ImageLoading {
public:
    struct Load {
        QString url;
        Completion completion;
    };
    void loadImage(const QString& url, Progress, Completion completion) override {
        loads.push_back({url, std::move(completion)});
    }
    std::vector<Load> loads;
};

QImage panelTestPicture(QColor color) {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

TEST(PanelListModelImages, PicturesReplaceTheirRowsImageUnlessFailedOrStale) {
    const QImage placeholder = panelTestPicture(Qt::gray);
    PanelListModel model;
    model.setRows(
        {{PanelRow::Kind::entry, QStringLiteral("Studio"), placeholder, false, QStringLiteral("https://a/1")},
         {PanelRow::Kind::entry, QStringLiteral("Plain"), placeholder, false, QString()},
         {PanelRow::Kind::entry, QStringLiteral("Broken"), placeholder, false, QStringLiteral("https://a/2")}});
    HeldLoader loader;
    model.loadImages(loader);
    ASSERT_EQ(loader.loads.size(), 2U);  // rows without an address ask for nothing
    EXPECT_EQ(loader.loads[0].url, "https://a/1");

    loader.loads[0].completion(ImageResult::success(panelTestPicture(Qt::red)));
    loader.loads[1].completion(ImageResult::failure(FetchError{}));
    EXPECT_EQ(model.index(0).data(Qt::DecorationRole).value<QImage>().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(model.index(2).data(Qt::DecorationRole).value<QImage>(), placeholder);

    model.loadImages(loader);
    model.setRows({{PanelRow::Kind::entry, QStringLiteral("Other"), placeholder, false, QString()}});
    loader.loads[2].completion(ImageResult::success(panelTestPicture(Qt::blue)));
    EXPECT_EQ(model.index(0).data(Qt::DecorationRole).value<QImage>(), placeholder);
}

}  // namespace
}  // namespace plimo::app
