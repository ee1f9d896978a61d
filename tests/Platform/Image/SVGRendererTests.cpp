/*
 * Checks that an SVG comes out as PDF, EPS and PNG at the requested page size, that oversized
 * bitmaps are scaled down, that unusable input yields no result, and that rendering fetches
 * nothing from disk or network. For the last, a solid red picture is planted in a temporary folder
 * and a socket listens on loopback; documents that refer to them are rendered and one pixel is
 * examined. An embedded copy of the same picture is rendered first, to prove that the pixel would
 * turn red.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Platform/Image/ImageReader.hpp"
#include "Platform/Image/SVGRenderer.hpp"

#include "tests/support/ImageFixtures.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo {
namespace {

using test::Bytes;

std::string asText(const std::optional<Bytes>& bytes) { return bytes ? std::string(bytes->begin(), bytes->end()) : ""; }

const std::string kSquare =
    "<svg xmlns='http://www.w3.org/2000/svg' width='120' height='80'><rect width='120' height='80' "
    "fill='#00ff00'/></svg>";

TEST(SVGRenderer, MakesThePageInThreeForms) {
    const SVGRendering rendering = renderSVG(test::bytesOf(kSquare), {120, 80});
    const std::string pdf = asText(rendering.pdfData);
    EXPECT_TRUE(pdf.starts_with("%PDF-"));
    EXPECT_NE(pdf.find("/MediaBox [ 0 0 120 80 ]"), std::string::npos);
    const std::string eps = asText(rendering.epsData);
    EXPECT_TRUE(eps.starts_with("%!PS-Adobe-3.0 EPSF-3.0"));
    EXPECT_NE(eps.find("%%BoundingBox: 0 0 120 80"), std::string::npos);
    ASSERT_TRUE(rendering.pngData);
    const std::optional<Image> bitmap = decodeImage(ImageInput::bytes(*rendering.pngData));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->pixelSize(), (ImageSize{120, 80}));
    EXPECT_EQ(test::pixelAt(*bitmap, 60, 40), 0xff00ff00u);
}

TEST(SVGRenderer, HugePagesKeepTheirSizeButTheBitmapIsCapped) {
    // The longer side is held to 8192 and the shorter follows in proportion: 100 * 8192 / 475000
    // is about 1.72, which ends up as 2 rows.
    const std::optional<Image> bitmap = renderSVGImage(test::bytesOf(kSquare), {475'000, 100});
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->pixelWidth(), 8192);
    EXPECT_EQ(bitmap->pixelHeight(), 2);
    const std::optional<Image> square = renderSVGImage(test::bytesOf(kSquare), {10'000, 10'000});
    ASSERT_TRUE(square);
    // A limit on the side alone would let 8192 x 8192 = 67,108,864 pixels through, so this square
    // shows that the area is bounded as well.
    EXPECT_LE(static_cast<std::int64_t>(square->pixelWidth()) * square->pixelHeight(), 64'000'000);
}

TEST(SVGRenderer, UnusableInputGivesNothing) {
    EXPECT_TRUE(renderSVG(test::bytesOf("not xml"), {10, 10}).pdfData == std::nullopt);
    EXPECT_FALSE(renderSVGImage(test::bytesOf("<svg"), {10, 10}));
    EXPECT_FALSE(renderSVGImage(test::bytesOf(kSquare), {0, 10}));
    EXPECT_FALSE(renderSVGImage(test::bytesOf(kSquare), {-5, 10}));
    EXPECT_FALSE(renderSVGImage(test::bytesOf(kSquare), {std::numeric_limits<double>::infinity(), 10}));
}

// A TCP listener on a free loopback port that can tell whether anyone connected.
class Listener {
public:
    Listener() {
        // Non-blocking, so that accept() in wasContacted() returns at once with -1 when nobody has
        // connected, instead of hanging the test.
        socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        // The zeroed address leaves the port at 0, which asks the kernel for a free one;
        // getsockname() then reports which port was given.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(socket_, 4);
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~Listener() { ::close(socket_); }
    int port() const { return port_; }
    bool wasContacted() const {
        // The kernel completes connections into the listen queue by itself, so one made during an
        // earlier render is still waiting here. Accepting takes it off the queue, so a second call
        // would report just further connections.
        const int accepted = ::accept(socket_, nullptr, nullptr);
        if (accepted >= 0) {
            ::close(accepted);
            return true;
        }
        return false;
    }

private:
    int socket_ = -1;
    int port_ = 0;
};

std::string base64(const Bytes& bytes) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Packs three bytes into 24 bits and reads them as four 6-bit indexes, with zeros for
        // bytes past the end. A lone byte 'M' (77) gives indexes 19 and 16, then two padding
        // signs: TQ==.
        const std::uint32_t chunk = (bytes[i] << 16) | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) |
                                    (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += table[(chunk >> 18) & 63];
        out += table[(chunk >> 12) & 63];
        out += i + 1 < bytes.size() ? table[(chunk >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? table[chunk & 63] : '=';
    }
    return out;
}

// A red canary drawn over the whole page would show in the middle pixel.
bool showsCanary(const std::string& body) {
    const std::string svg =
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
        "xmlns:xi='http://www.w3.org/2001/XInclude' width='20' height='20'>" +
        body + "</svg>";
    const std::optional<Image> bitmap = renderSVGImage(test::bytesOf(svg), {20, 20});
    // False covers both a render that failed and a page without the red; the colour is compared as
    // alpha, red, green, blue.
    return bitmap && test::pixelAt(*bitmap, 10, 10) == 0xffff0000u;
}

TEST(SVGRenderer, ReadsNothingOutsideTheDocument) {
    const test::TempDir folder;
    const Bytes canary = test::encodedSolid(ImageFileType::png, 20, 20, 0xffff0000);
    test::writeFile(folder / "canary.png", std::string(canary.begin(), canary.end()));
    test::writeFile(folder / "canary.svg",
                    "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='20'><rect width='20' height='20' "
                    "fill='#ff0000'/></svg>");
    const std::string file = "file://" + (folder / "canary.png").string();
    const Listener listener;
    const std::string http = "http://127.0.0.1:" + std::to_string(listener.port()) + "/canary.png";
    const std::string image = "<image width='20' height='20' xlink:href='";

    // The same picture as a data: URL does render, so the cases below are meaningful.
    EXPECT_TRUE(showsCanary(image + "data:image/png;base64," + base64(canary) + "'/>"));

    EXPECT_FALSE(showsCanary(image + file + "'/>"));
    EXPECT_FALSE(showsCanary(image + (folder / "canary.png").string() + "'/>"));
    EXPECT_FALSE(showsCanary(image + http + "'/>"));
    EXPECT_FALSE(showsCanary("<g><xi:include href='file://" + (folder / "canary.svg").string() + "'/></g>"));
    EXPECT_FALSE(showsCanary("<use width='20' height='20' href='" + http + "#x'/>"));
    // The listener never sends a picture, so the pixel alone could not reveal an HTTP fetch; a
    // waiting connection does.
    EXPECT_FALSE(listener.wasContacted());
}

}  // namespace
}  // namespace plimo
