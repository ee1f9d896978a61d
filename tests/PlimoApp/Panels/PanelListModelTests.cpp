// The panels' rows and their pictures by address: a picture replaces its row's
// image when it arrives, a failed load keeps the image, and a picture that arrives
// after the rows were replaced lands nowhere.
#include <QImage>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "PlimoApp/PUIKit/ImageLoading.hpp"
#include "PlimoApp/UI/Panels/PanelListModel.hpp"
#include "tests/support/app/HeldImages.hpp"

namespace plimo::app {
namespace {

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
    testing::HeldImages loader;  // holds each load until the test answers it
    model.loadImages(loader);
    ASSERT_EQ(loader.requests.size(), 2U);  // rows without an address ask for nothing
    EXPECT_EQ(loader.requests[0].url, "https://a/1");

    loader.requests[0].completion(ImageResult::success(panelTestPicture(Qt::red)));
    loader.requests[1].completion(ImageResult::failure(FetchError{}));
    EXPECT_EQ(model.index(0).data(Qt::DecorationRole).value<QImage>().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(model.index(2).data(Qt::DecorationRole).value<QImage>(), placeholder);

    model.loadImages(loader);
    model.setRows({{PanelRow::Kind::entry, QStringLiteral("Other"), placeholder, false, QString()}});
    loader.requests[2].completion(ImageResult::success(panelTestPicture(Qt::blue)));
    EXPECT_EQ(model.index(0).data(Qt::DecorationRole).value<QImage>(), placeholder);
}

}  // namespace
}  // namespace plimo::app
