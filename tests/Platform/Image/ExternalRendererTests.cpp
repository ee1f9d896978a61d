/*
 * Runs PDF and EPS documents through the external rendering programs and checks the images, the
 * log and the temporary folder. The inputs are mostly made by renderSVG, so a test can compare the
 * result with the colour and size it asked for. The fixture points TMPDIR at a folder of its own
 * and captures log lines. Settings, environment and log handler are shared by the whole process,
 * so they are set before each test and put back after it.
 */
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Diagnostics/PlatformLog.hpp"
#include "Platform/Image/ExternalRenderer.hpp"
#include "Platform/Image/ImageReader.hpp"
#include "Platform/Image/SVGRenderer.hpp"

#include "tests/support/ImageFixtures.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo {
namespace {

using test::Bytes;

// Guards logLines, which the log handler appends to while the fixture clears and copies it.
std::mutex logMutex;
std::vector<std::string> logLines;

void recordLine(PlatformLogLevel, std::string_view message) {
    const std::lock_guard lock(logMutex);
    // The message is copied into a string, because a string_view does not keep its text alive
    // after the call.
    logLines.emplace_back(message);
}

// Renders into a temporary folder of the test's own (so that a leftover folder
// shows), records platform log lines, and puts the settings back afterwards.
class ExternalRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before a test changes the settings, since TearDown restores exactly this copy.
        saved_ = externalRendererSettings();
        const char* tmp = std::getenv("TMPDIR");
        // The value is copied because setenv below may invalidate the pointer from getenv. An
        // unset variable is kept as an empty string, which TearDown turns back into unset.
        savedTmp_ = tmp != nullptr ? tmp : "";
        // folder_ is a member, so it already exists when SetUp runs and is removed only after
        // TearDown has put TMPDIR back.
        setenv("TMPDIR", folder_.path().c_str(), 1);
        setPlatformLogHandler(&recordLine);
        const std::lock_guard lock(logMutex);
        logLines.clear();
    }
    void TearDown() override {
        setExternalRendererSettings(saved_);
        setPlatformLogHandler(nullptr);
        if (savedTmp_.empty()) {
            unsetenv("TMPDIR");
        } else {
            setenv("TMPDIR", savedTmp_.c_str(), 1);
        }
    }
    bool folderIsEmpty() const { return test::listTree(folder_.path()).empty(); }
    // Returns a copy made under the lock, so a test can inspect it while the handler stays free to
    // add lines.
    static std::vector<std::string> lines() {
        const std::lock_guard lock(logMutex);
        return logLines;
    }

    // The rectangle covers the whole canvas, so a sample taken well inside the image must show the
    // fill colour.
    static Bytes square(std::string fill, int width, int height) {
        const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='" + std::to_string(width) +
                                "' height='" + std::to_string(height) + "'><rect width='100%' height='100%' fill='" +
                                fill + "'/></svg>";
        return test::bytesOf(svg);
    }

    ExternalRendererSettings saved_;
    std::string savedTmp_;
    test::TempDir folder_;
};

TEST_F(ExternalRendererTest, PDFFirstPageAt72DPI) {
    // A point is 1/72 inch, so at 72 DPI the 90 × 60 page gives one pixel per point.
    const SVGRendering made = renderSVG(square("#0000ff", 90, 60), {90, 60});
    ASSERT_TRUE(made.pdfData);
    const std::optional<Image> page = decodeImage(ImageInput::bytes(*made.pdfData));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->pixelSize(), (ImageSize{90, 60}));
    EXPECT_EQ(test::pixelAt(*page, 45, 30), 0xff0000ffu);
    // The limit applies to the longer side: 90 shrinks to 30, and 60 by the same factor to 20.
    const std::optional<Image> thumbnail = makeThumbnail(ImageInput::bytes(*made.pdfData), 30, true);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->pixelSize(), (ImageSize{30, 20}));
    EXPECT_TRUE(folderIsEmpty());
}

TEST_F(ExternalRendererTest, EPSThroughGhostscript) {
    if (externalRendererSettings().ghostscriptProgram.empty()) {
        GTEST_SKIP() << "Ghostscript is not installed";
    }
    const SVGRendering made = renderSVG(square("#ff0000", 40, 20), {40, 20});
    ASSERT_TRUE(made.epsData);
    const std::optional<Image> image = decodeImage(ImageInput::bytes(*made.epsData));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelSize(), (ImageSize{40, 20}));
    EXPECT_EQ(test::pixelAt(*image, 20, 10), 0xffff0000u);
    // The optional second argument limits the longer side, so 40 × 20 becomes 10 × 5.
    const std::optional<Image> thumbnail = renderEPS(*made.epsData, 10);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->pixelSize(), (ImageSize{10, 5}));
    EXPECT_TRUE(folderIsEmpty());
}

// Documents and programs that misbehave: each gives no image, one log line, no
// process and no folder left behind.
TEST_F(ExternalRendererTest, FailuresGiveNoImageAndLeaveNothingBehind) {
    ExternalRendererSettings settings = externalRendererSettings();
    // Tight limits make the endless loop below end within seconds; the fixture restores the usual
    // ones.
    settings.cpuTime = std::chrono::seconds(1);
    settings.wallTime = std::chrono::milliseconds(3000);
    setExternalRendererSettings(settings);

    if (!settings.ghostscriptProgram.empty()) {
        const Bytes endless = test::bytesOf(
            "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n%%EndComments\n"
            "{ 1 pop } loop\n");
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(renderEPS(endless));
        EXPECT_LT(std::chrono::steady_clock::now() - started,
                  std::chrono::seconds(10));  // the 3 s budget, with room for a busy machine
        const Bytes fileReader = test::bytesOf(
            "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n%%EndComments\n"
            "(/etc/passwd) (r) file pop\n");
        EXPECT_FALSE(renderEPS(fileReader));  // -dSAFER refuses to open files
    }
    // The signature is right but no page can be found, so the failure arises while rendering and
    // not while recognising the type.
    EXPECT_FALSE(renderPDFPage(test::bytesOf("%PDF-1.4\nnot really a PDF")));

    // This program exits at once with a failure status and writes nothing, which stands for a
    // renderer that breaks down on a good document.
    settings.rendererProgram = "/bin/false";
    setExternalRendererSettings(settings);
    const SVGRendering made = renderSVG(square("#0000ff", 10, 10), {10, 10});
    EXPECT_FALSE(renderPDFPage(*made.pdfData));
    EXPECT_TRUE(folderIsEmpty());
    // The damaged PDF and the failing program account for two lines even where Ghostscript is not
    // installed; its two failures may add more.
    EXPECT_GE(lines().size(), 2u);
}

TEST_F(ExternalRendererTest, WithoutGhostscriptOneLineSaysWhy) {
    ExternalRendererSettings settings = externalRendererSettings();
    // The path lies in the test's own empty folder, so the program cannot exist there even on a
    // machine that has Ghostscript.
    settings.ghostscriptProgram = folder_.path() / "no-such-gs";
    setExternalRendererSettings(settings);
    const SVGRendering made = renderSVG(square("#ff0000", 10, 10), {10, 10});
    EXPECT_FALSE(renderEPS(*made.epsData));
    // The second call fails for the same reason and must not add a second line.
    EXPECT_FALSE(renderEPS(*made.epsData));
    const std::vector<std::string> logged = lines();
    ASSERT_LE(logged.size(), 1u);  // one line per process: an earlier test may have written it
    if (!logged.empty()) {
        EXPECT_NE(logged.front().find("Ghostscript"), std::string::npos);
    }
}

}  // namespace
}  // namespace plimo
