/*
 * Runs SVG documents through ConvertOperation on the shared converter's queue and checks the PDF,
 * EPS and bitmap that come back. An operation reports through its completion, and the tests expect
 * that call, with an empty result, even for input that is not XML, a cancelled operation or a
 * spent time budget. The queue is shared by the process and runs one conversion at a time, so an
 * operation that never finished would hold up every later test.
 */
#include <condition_variable>
#include <future>
#include <mutex>

#include <gtest/gtest.h>

#include "Platform/Image/ImageReader.hpp"

#include "PlimoCore/ImageStore/ConvertOperation.hpp"
#include "PlimoCore/ImageStore/SVGConverter.hpp"

#include "tests/support/ImageFixtures.hpp"
#include "tests/support/RecordingDestination.hpp"

namespace plimo {
namespace {

using namespace std::chrono_literals;

// Adds a conversion to the shared converter and waits for its result.
SVGConverterResult convert(const std::string& svg, std::chrono::milliseconds budget = ConvertOperation::kTimeBudget) {
    // A promise cannot be copied, so the completion holds it through a shared pointer. set_value()
    // throws if called twice, so the completion has to run once only.
    auto promise = std::make_shared<std::promise<SVGConverterResult>>();
    std::future<SVGConverterResult> future = promise->get_future();
    SVGConverter::sharedConverter().queue().addOperation(std::make_shared<ConvertOperation>(
        test::bytesOf(svg), [promise](SVGConverterResult result) { promise->set_value(std::move(result)); }, budget));
    EXPECT_EQ(future.wait_for(30s), std::future_status::ready);
    return future.get();
}

ImageSize bitmapSize(const SVGConverterResult& result) {
    // A missing or undecodable bitmap gives the default ImageSize, so the size comparisons below
    // fail instead of reading an empty optional.
    if (!result.bitmapData) {
        return {};
    }
    const std::optional<Image> image = decodeImage(ImageInput::bytes(*result.bitmapData));
    return image ? image->pixelSize() : ImageSize{};
}

// 30pt is 30 × 96 / 72 = 40 CSS pixels. The height has no unit and stays 20, which gives the 40 by
// 20 page expected below.
const std::string kDocument =
    "<svg xmlns='http://www.w3.org/2000/svg' width='30pt' height='20'>"
    "<circle cx='10' cy='10' r='8' fill='red'/></svg>";

TEST(ConvertOperation, RendersThePageThreeWays) {
    const SVGConverterResult result = convert(kDocument);
    ASSERT_TRUE(result.pdfData);
    ASSERT_TRUE(result.epsData);
    const std::string pdf(result.pdfData->begin(), result.pdfData->end());
    EXPECT_NE(pdf.find("/MediaBox [ 0 0 40 20 ]"), std::string::npos);  // 30pt is 40 points
    const std::string eps(result.epsData->begin(), result.epsData->end());
    EXPECT_NE(eps.find("%%BoundingBox: 0 0 40 20"), std::string::npos);
    EXPECT_EQ(bitmapSize(result), (ImageSize{40, 20}));
}

TEST(ConvertOperation, PagesWithoutAUsableSizeAreOneHundredSquare) {
    // A size given only by the viewBox, a zero, a negative and a number beyond the range of a
    // float all lead to the same default page.
    for (const std::string svg : {"<svg xmlns='http://www.w3.org/2000/svg' viewBox='0,0,30,20'/>",
                                  "<svg xmlns='http://www.w3.org/2000/svg' width='0' height='20'/>",
                                  "<svg xmlns='http://www.w3.org/2000/svg' width='-5' height='20'/>",
                                  "<svg xmlns='http://www.w3.org/2000/svg' width='1e40' height='20'/>"}) {
        EXPECT_EQ(bitmapSize(convert(svg)), (ImageSize{100, 100})) << svg;
    }
    const SVGConverterResult huge = convert("<svg xmlns='http://www.w3.org/2000/svg' width='5000in' height='100'/>");
    // The bitmap's longer side is held to 8192 and the other shrinks with it: 100 × 8192 / 475000
    // is about 1.7, which becomes 2. The PDF has no pixels to store and keeps the full page size.
    EXPECT_EQ(bitmapSize(huge), (ImageSize{8192, 2}));
    const std::string pdf(huge.pdfData->begin(), huge.pdfData->end());
    EXPECT_NE(pdf.find("/MediaBox [ 0 0 475000 100 ]"), std::string::npos);
}

TEST(ConvertOperation, NotXMLCompletesEmptyWithAnErrorLine) {
    const test::LoggerReset reset;
    const auto logged = std::make_shared<test::RecordingDestination>();
    Logger::addDestination(logged);
    const SVGConverterResult result = convert("this is not XML");
    EXPECT_TRUE(result.isEmpty());
    // Comparing the whole list means that a second log line for the same failure would also fail
    // the test.
    EXPECT_EQ(logged->messages(), (std::vector<std::string>{"Error Loading SVG document"}));
}

TEST(ConvertOperation, CancelledOrLateConversionsStillFinishEmpty) {
    auto promise = std::make_shared<std::promise<SVGConverterResult>>();
    auto cancelled = std::make_shared<ConvertOperation>(
        test::bytesOf(kDocument), [promise](SVGConverterResult result) { promise->set_value(std::move(result)); });
    // Cancelled before it is queued, the operation has done no work, yet its completion must still
    // run or a waiting caller would never wake.
    cancelled->cancel();
    SVGConverter::sharedConverter().queue().addOperation(cancelled);
    // Taking the future after queuing is fine, because the promise keeps a result that was set
    // earlier.
    auto future = promise->get_future();
    ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(future.get().isEmpty());
    // The completion can run before the operation is marked finished, so the queue is waited for
    // before isFinished() is checked.
    EXPECT_TRUE(SVGConverter::sharedConverter().queue().waitUntilAllOperationsAreFinished(10s));
    EXPECT_TRUE(cancelled->isFinished());

    EXPECT_TRUE(convert(kDocument, 0ms).isEmpty());  // out of time at once
    EXPECT_FALSE(convert(kDocument).isEmpty());      // and the lane is free again
}

TEST(ConvertOperationConcurrency, ConversionsRunOneAfterTheOther) {
    std::mutex mutex;
    std::vector<std::string> events;
    std::vector<std::shared_ptr<ConvertOperation>> operations;
    for (int i = 0; i < 3; ++i) {
        // The index is captured by value because i changes with the loop; the list, the events and
        // the mutex are shared by reference.
        operations.push_back(std::make_shared<ConvertOperation>(test::bytesOf(kDocument), [&, i](SVGConverterResult) {
            const std::lock_guard lock(mutex);
            // Every earlier conversion has reported finished before this one runs.
            for (int earlier = 0; earlier < i; ++earlier) {
                if (!operations[static_cast<std::size_t>(earlier)]->isFinished()) {
                    events.push_back("overlap");
                }
            }
            events.push_back("done " + std::to_string(i));
        }));
    }
    // Queuing starts only once the list is complete: the completions read it on another thread,
    // and a push_back at the same time could move its elements.
    for (const auto& operation : operations) {
        SVGConverter::sharedConverter().queue().addOperation(operation);
    }
    ASSERT_TRUE(SVGConverter::sharedConverter().queue().waitUntilAllOperationsAreFinished(30s));
    const std::lock_guard lock(mutex);
    // The exact list proves both the order and the absence of any "overlap" entry.
    EXPECT_EQ(events, (std::vector<std::string>{"done 0", "done 1", "done 2"}));
}

}  // namespace
}  // namespace plimo
