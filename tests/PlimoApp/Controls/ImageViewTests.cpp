/*
 * Checks the image sizing functions and how the image view treats loaded, local and tinted
 * pictures. A fake source queues each address request, so a test picks the moment and the order of
 * the answers. A successful answer is then prepared in the background, and imagePrepared reports
 * the end, so tests answer first, wait for the signal and then read view.image(). Where a result
 * should be dropped, the test drains the thread pool and the posted events instead and checks that
 * the picture did not change.
 */
#include <QCoreApplication>
#include <QTest>
#include <QThreadPool>
#include <map>

#include <gtest/gtest.h>

#include "PlimoApp/PUIKit/ImageSizing.hpp"
#include "PlimoApp/PUIKit/VQImageView.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

using testing::pixelAt;
using testing::render;

// Holds every request until the test answers it.
class FakeSource : public ImageLoading {
public:
    // Requests are kept in order of arrival and stay in the list after they are answered, so the
    // second address a test loads has index 1 even when the first is done. Progress is not
    // recorded.
    void loadImage(const QString& url, Progress, Completion completion) override {
        pending.push_back({url, std::move(completion)});
    }
    // Runs the completion at once on the calling thread. at() throws if the view made fewer
    // requests than the test expects.
    void answer(std::size_t index, const ImageResult& result) { pending.at(index).second(result); }

    std::vector<std::pair<QString, Completion>> pending;
};

// A new QImage has uninitialised pixels; the fill is what makes later colour checks repeatable.
QImage filled(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

class ImageViewTest : public ::testing::Test {
protected:
    ImageViewTest() {
        view.resize(100, 100);
        view.setImageSource(&source);
    }
    bool waitForPrepared() {
        bool prepared = false;
        QObject::connect(&view, &VQImageView::imagePrepared, [&] { prepared = true; });
        // Runs the event loop while it waits, so the prepared picture can be delivered. It gives
        // false after 60 seconds, which is why callers assert it.
        return QTest::qWaitFor([&] { return prepared; }, 60'000);
    }
    // Lets every preparation under way end and hand its result back, so that a result
    // the view should drop has had its chance to show.
    static void settlePreparations() {
        // The order matters: the workers must end first, because only then are all their results
        // in the queue that the next line delivers.
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60'000));
        QCoreApplication::sendPostedEvents();
    }

    // Declared before the view, so it is destroyed after it: the view is given its address.
    FakeSource source;
    VQImageView view;
};

TEST(ImageSizing, FitAndCrop) {
    EXPECT_EQ(fitSize({100, 100}, {200, 200}), std::nullopt);  // never enlarged
    // The tighter side decides: 100/400 = 0.25 and 100/200 = 0.5, so 0.25 scales 400 x 200 to 100
    // x 50.
    EXPECT_EQ(fitSize({400, 200}, {100, 100}), QSizeF(100, 50));
    EXPECT_EQ(fitSize({400, 200}, {0, 0}), std::nullopt);
    // 100/301 scales the height to about 33.2, which becomes 34.
    EXPECT_EQ(fitSize({301, 100}, {100, 100}), QSizeF(100, 34));  // rounded up
    EXPECT_EQ(cropSourceRect({100, 100}, {200, 200}), QRectF(0, 0, 100, 100));
    // Filling uses the larger scale, 0.5, so a 200 x 200 part of the source is visible; centred,
    // it starts at x = (400 - 200) / 2 = 100.
    EXPECT_EQ(cropSourceRect({400, 200}, {100, 100}), QRectF(100, 0, 200, 200));
    EXPECT_EQ(cropSourceRect({400, 200}, {0, 0}), std::nullopt);

    const QImage wide = filled(400, 200, Qt::red);
    // The last argument multiplies the fitted size: 100 x 50 at 2 gives 200 x 100 pixels.
    EXPECT_EQ(scaledToFit(wide, {100, 100}, 2).size(), QSize(200, 100));
    EXPECT_EQ(croppedToFill(wide, {100, 100}, 1).size(), QSize(100, 100));
    // Unlike fitting, filling does enlarge a small picture.
    EXPECT_EQ(croppedToFill(filled(100, 100, Qt::red), {200, 200}, 1).size(), QSize(200, 200));
    EXPECT_EQ(croppedToFill(wide, {0, 0}, 1).size(), wide.size());
}

// The first answer comes in after a second address was set, so neither its picture nor its
// completion may get through.
TEST_F(ImageViewTest, OnlyTheLatestAddressIsShown) {
    bool calledA = false;
    view.setImage(QStringLiteral("https://x.example/a.png"), false, [&](const ImageResult&) { calledA = true; });
    view.setImage(QStringLiteral("https://x.example/b.png"), false);
    source.answer(0, ImageResult::success(filled(10, 10, Qt::red)));
    EXPECT_FALSE(calledA);
    source.answer(1, ImageResult::success(filled(10, 10, Qt::blue)));
    ASSERT_TRUE(waitForPrepared());
    EXPECT_EQ(view.image().pixelColor(0, 0), QColor(Qt::blue));
}

// A repeated address does not make the earlier request stale: red is shown first, then green
// replaces it.
TEST_F(ImageViewTest, TheSameAddressTwiceAppliesBoth) {
    const QString url = QStringLiteral("https://x.example/a.png");
    view.setImage(url, false);
    view.setImage(url, false);
    source.answer(0, ImageResult::success(filled(10, 10, Qt::red)));
    ASSERT_TRUE(waitForPrepared());
    EXPECT_EQ(view.image().pixelColor(0, 0), QColor(Qt::red));
    source.answer(1, ImageResult::success(filled(10, 10, Qt::green)));
    ASSERT_TRUE(waitForPrepared());
    EXPECT_EQ(view.image().pixelColor(0, 0), QColor(Qt::green));
}

TEST_F(ImageViewTest, AStalePreparationIsDropped) {
    view.setImage(QStringLiteral("https://x.example/a.png"), true);
    // The large picture keeps the worker busy while the next address is set.
    source.answer(0, ImageResult::success(filled(4000, 4000, Qt::red)));  // preparing now
    view.setImage(QStringLiteral("https://x.example/b.png"), true);
    settlePreparations();
    EXPECT_TRUE(view.image().isNull());
    source.answer(1, ImageResult::success(filled(10, 10, Qt::blue)));
    ASSERT_TRUE(waitForPrepared());
    // Gives a late red result one more chance to overwrite the blue picture.
    settlePreparations();
    EXPECT_EQ(view.image().pixelColor(0, 0), QColor(Qt::blue));
}

TEST_F(ImageViewTest, FailuresClearAndCompletionsDecide) {
    view.setImage(filled(5, 5, Qt::red));
    view.setImage(QStringLiteral("https://x.example/a.png"), false);
    source.answer(0, ImageResult::failure({FetchError::Kind::unknown, {}}));
    // Read without waiting, since a failure has no picture to prepare.
    EXPECT_TRUE(view.image().isNull());

    view.setImage(filled(5, 5, Qt::red));
    std::optional<ImageResult> handed;
    view.setImage(QStringLiteral("https://x.example/b.png"), false, [&](const ImageResult& r) { handed = r; });
    source.answer(1, ImageResult::failure({FetchError::Kind::unknown, {}}));
    ASSERT_TRUE(handed.has_value());
    EXPECT_FALSE(view.image().isNull());  // the caller decides
}

// With no area to fill there is no crop to work out, so the picture keeps its own 30 x 20.
TEST_F(ImageViewTest, ZeroSizeFillShowsThePictureAsLoaded) {
    view.resize(0, 0);
    view.setImage(QStringLiteral("https://x.example/a.png"), true);
    source.answer(0, ImageResult::success(filled(30, 20, Qt::red)));
    ASSERT_TRUE(waitForPrepared());
    EXPECT_EQ(view.image().size(), QSize(30, 20));
}

TEST_F(ImageViewTest, WhiteTintKeepsAlphaAndAppliesOncePerChange) {
    QImage shape = filled(10, 10, Qt::transparent);
    for (int x = 0; x < 5; ++x) {
        for (int y = 0; y < 10; ++y) {
            shape.setPixelColor(x, y, QColor(0, 0, 0, 255));
        }
    }
    // One half-transparent pixel on the clear side; its alpha may move by one in rounding, hence
    // the tolerance below.
    shape.setPixelColor(7, 5, QColor(0, 0, 0, 128));
    view.resize(10, 10);
    view.setImage(shape);
    view.setTintColor(QColor(Qt::white));
    render(view, 1);
    EXPECT_EQ(view.image().pixelColor(2, 2), QColor(Qt::white));
    EXPECT_EQ(view.image().pixelColor(8, 8).alpha(), 0);
    EXPECT_NEAR(view.image().pixelColor(7, 5).alpha(), 128, 1);
    view.setImage(shape);  // later images stay untinted
    render(view, 1);
    EXPECT_EQ(view.image().pixelColor(2, 2), QColor(Qt::black));
}

TEST_F(ImageViewTest, RoundedOutlineAndNoDrops) {
    view.setImage(filled(100, 100, Qt::red));
    view.setCornerRadius(20);
    const QImage image = render(view, 2);
    EXPECT_EQ(pixelAt(image, 0.5, 0.5).alpha(), 0);
    EXPECT_EQ(pixelAt(image, 50, 50), QColor(Qt::red));
    // The corner circle has its centre at (20, 20) and radius 20, so its 45 degree point is at 20
    // - 14.14 = 5.86 on both axes, where a pixel is only partly covered.
    const int edge = pixelAt(image, 20 - 20 * 0.7071, 20 - 20 * 0.7071).alpha();  // on the arc
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 255);  // anti-aliased
    EXPECT_FALSE(view.acceptDrops());
}

}  // namespace
}  // namespace plimo::app
