// The pictures a push sends with each object: every kind of layer the document
// format holds drawn where and as it says, file cuts that are pages of the same
// drawing, styles shown as a swatch and a sample, and pictures that leave
// something out saying so.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SKPlimoPlugin/Script/ObjectPictures.hpp"

namespace skp {
namespace {

using nlohmann::json;

// Channels run from 0 to 1, as the document format keeps them, not from 0 to 255 as in QColor.
json colour(double red, double green, double blue, double alpha = 1) {
    return {{"_class", "color"}, {"red", red}, {"green", green}, {"blue", blue}, {"alpha", alpha}};
}

// A fill of type 0 is drawn from its "color"; the cases below use type 1 for a gradient and type 4
// for an image.
json solid(const json& fillColour) {
    return {{"_class", "fill"}, {"isEnabled", true}, {"fillType", 0}, {"color", fillColour}};
}

// Builds a layer with the members the cases share. The id comes from the class and the position
// cut to whole numbers, so two rectangles at 0, 0 both get "rectangle-0-0": ids are not unique
// within an archive.
json layer(const char* className, double x, double y, double width, double height, json style = json::object(),
           json extra = json::object()) {
    json made = {{"_class", className},
                 {"do_objectID", std::string(className) + "-" + std::to_string(static_cast<int>(x)) + "-" +
                                     std::to_string(static_cast<int>(y))},
                 {"frame", {{"_class", "rect"}, {"x", x}, {"y", y}, {"width", width}, {"height", height}}},
                 {"style", std::move(style)}};
    // Replaces whole top-level members and does not merge nested ones, so an extra "style" or
    // "frame" would drop the one built above.
    made.update(extra);
    return made;
}

// The explicit array keeps a single fill a list of one.
json filled(const json& fillColour) { return {{"fills", json::array({solid(fillColour)})}}; }

// A symbol master `width` by `height` holding `layers`, as the archive of a push.
json symbolArchive(double width, double height, const std::vector<json>& layers, json symbols = json::array()) {
    // The master sits at 0, 0 and the pictures of these small sizes are not scaled, so a layer's
    // frame can be read directly as pixels of the picture. Later layers in the list lie above
    // earlier ones.
    json master = layer("symbolMaster", 0, 0, width, height, json::object(),
                        {{"symbolID", "SYM-ROOT"}, {"name", "Root"}, {"layers", json(layers)}});
    return {{"layer", std::move(master)}, {"symbols", std::move(symbols)}, {"styles", json::array()}};
}

// Encodes into memory. The result is binary data held in a string and may contain zero bytes, so
// its length counts and not a terminator.
std::string pngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A picture of one colour, as a document keeps an image.
std::string onePNG(QColor fillColour, int width = 4, int height = 4) {
    QImage image(width, height, QImage::Format_ARGB32);
    // A new QImage has undefined pixels until it is filled.
    image.fill(fillColour);
    return pngBytes(image);
}

// Gives a null image when the bytes are empty or not a PNG, which callers check before they read
// pixels.
QImage decoded(const std::string& png) { return QImage::fromData(QByteArray::fromStdString(png), "PNG"); }

// A probe of a picture: the colour a pixel must come close to, or transparency
// for an invalid colour.
struct Probe {
    int x;
    int y;
    QColor expected;
};

std::string describe(QColor c) {
    return "rgba(" + std::to_string(c.red()) + ", " + std::to_string(c.green()) + ", " + std::to_string(c.blue()) +
           ", " + std::to_string(c.alpha()) + ")";
}

// Compares with wide margins, since edges are smoothed and gradients are probed a little way off
// their ends: up to 40 of 255 per channel may differ. Alpha must be either above 200 or below 16,
// so a half transparent pixel fails both kinds of probe.
void expectProbes(const QImage& image, const std::vector<Probe>& probes) {
    for (const Probe& probe : probes) {
        const QColor seen = image.pixelColor(probe.x, probe.y);
        // Adds the place and the colour found to the failures of this probe alone; the trace ends
        // with the loop's scope.
        SCOPED_TRACE("at " + std::to_string(probe.x) + ", " + std::to_string(probe.y) + ": " + describe(seen));
        if (!probe.expected.isValid()) {
            EXPECT_LT(seen.alpha(), 16);
            // The colour channels of a transparent pixel mean nothing, so they are not compared.
            continue;
        }
        EXPECT_GT(seen.alpha(), 200);
        EXPECT_NEAR(seen.red(), probe.expected.red(), 40);
        EXPECT_NEAR(seen.green(), probe.expected.green(), 40);
        EXPECT_NEAR(seen.blue(), probe.expected.blue(), 40);
    }
}

// A default QColor is invalid, which is how a probe asks for transparency.
const QColor kNone;

TEST(ObjectPictures, EachKindOfLayerIsDrawnWhereAndAsItsLayerSays) {
    const json red = colour(1, 0, 0);
    const json blue = colour(0, 0, 1);
    const json green = colour(0, 1, 0);
    const json white = colour(1, 1, 1);
    // Position 0 centres the border on the outline, 1 puts it inside and 2 outside. For a
    // rectangle whose left edge is at x = 10, a thickness of 4 covers x from 10 to 14 inside and
    // from 6 to 10 outside, and a centred 6 covers 7 to 13; hence the probes at 8, 11 and 12. With
    // no fill, the middle stays transparent.
    const auto border = [](const json& borderColour, double thickness, int position) {
        return json{{"borders",
                     {{{"_class", "border"},
                       {"isEnabled", true},
                       {"fillType", 0},
                       {"color", borderColour},
                       {"thickness", thickness},
                       {"position", position}}}}};
    };
    // Type 0 is linear, 1 radial and 2 angular. The ends are fractions of the frame, so "{0, 0.5}"
    // to "{1, 0.5}" runs across the middle, and halfway white and blue mix to 128, 128, 255. The
    // angular case expects the sweep to start at the right and go clockwise: white just below that
    // axis, blue just above it.
    const auto gradient = [&](int type, const char* from, const char* to) {
        return json{{"fills",
                     {{{"_class", "fill"},
                       {"isEnabled", true},
                       {"fillType", 1},
                       {"gradient",
                        {{"_class", "gradient"},
                         {"gradientType", type},
                         {"from", from},
                         {"to", to},
                         {"elipseLength", 1},
                         {"stops", {{{"position", 0}, {"color", white}}, {{"position", 1}, {"color", blue}}}}}}}}}};
    };
    // The point is a fraction of the frame, but the radius is in the frame's own units. In the 40
    // by 40 case a radius of 12 puts the first corner's circle about 12, 12; the middle of pixel
    // 1, 1 is some 14.8 away from there, so it lies outside the shape.
    const auto corner = [](double x, double y, double radius) {
        return json{{"_class", "curvePoint"}, {"point", "{" + std::to_string(x) + ", " + std::to_string(y) + "}"},
                    {"curveFrom", "{0, 0}"},  {"curveTo", "{0, 0}"},
                    {"curveMode", 1},         {"hasCurveFrom", false},
                    {"hasCurveTo", false},    {"cornerRadius", radius}};
    };
    // At 10 by 10 this is half the size of the instance that shows it. The instance covers x from
    // 30 to 50, and its probe at 40, 10 would stay empty if the master were drawn unstretched,
    // ending at x = 40 and y = 10.
    const json greenMaster =
        layer("symbolMaster", 0, 0, 10, 10, json::object(),
              {{"symbolID", "SYM-GREEN"}, {"layers", json::array({layer("rectangle", 0, 0, 10, 10, filled(green))})}});
    // Base64, because a JSON string holds text and cannot carry the raw bytes of a PNG.
    const std::string redImage = QByteArray::fromStdString(onePNG(Qt::red)).toBase64().toStdString();

    struct Case {
        const char* name;
        json archive;
        std::vector<Probe> probes;
    };
    // Probes are chosen to miss if a feature is ignored. The bar at y 15 to 25, turned by 90
    // degrees about 20, 20, covers x 15 to 25 from top to bottom. The shape at 20 to 40 with a
    // shadow offset of 8 shows black from 40 to 48, probed at 45. The red layer above the blue
    // mask must show at 10, 10 and be cut away at 30, 30. The subtracted rectangle leaves a hole
    // from 10 to 30.
    const Case cases[] = {
        {"a filled rectangle at its place",
         symbolArchive(100, 50, {layer("rectangle", 10, 10, 40, 20, filled(red))}),
         {{30, 20, Qt::red}, {5, 5, kNone}, {60, 20, kNone}}},
        {"an oval inside its frame",
         symbolArchive(40, 40, {layer("oval", 0, 0, 40, 40, filled(blue))}),
         {{20, 20, Qt::blue}, {1, 1, kNone}}},
        {"a border inside the outline",
         symbolArchive(60, 50, {layer("rectangle", 10, 10, 40, 30, border(blue, 4, 1))}),
         {{12, 25, Qt::blue}, {8, 25, kNone}, {30, 25, kNone}}},
        {"a border outside the outline",
         symbolArchive(60, 50, {layer("rectangle", 10, 10, 40, 30, border(blue, 4, 2))}),
         {{8, 25, Qt::blue}, {12, 25, kNone}}},
        {"a border centred on the outline",
         symbolArchive(60, 50, {layer("rectangle", 10, 10, 40, 30, border(red, 6, 0))}),
         {{8, 25, Qt::red}, {11, 25, Qt::red}, {30, 25, kNone}}},
        {"a linear gradient from one side to the other",
         symbolArchive(100, 20, {layer("rectangle", 0, 0, 100, 20, gradient(0, "{0, 0.5}", "{1, 0.5}"))}),
         {{1, 10, Qt::white}, {98, 10, Qt::blue}, {50, 10, QColor(128, 128, 255)}}},
        {"a radial gradient from the centre",
         symbolArchive(40, 40, {layer("rectangle", 0, 0, 40, 40, gradient(1, "{0.5, 0.5}", "{1, 0.5}"))}),
         {{20, 20, Qt::white}, {39, 20, Qt::blue}}},
        {"an angular gradient round the centre",
         symbolArchive(40, 40, {layer("rectangle", 0, 0, 40, 40, gradient(2, "{0.5, 0}", "{0.5, 1}"))}),
         {{38, 21, Qt::white}, {38, 18, Qt::blue}}},
        {"a path of points with round corners",
         symbolArchive(40, 40,
                       {layer("shapePath", 0, 0, 40, 40, filled(red),
                              {{"isClosed", true},
                               {"points", {corner(0, 0, 12), corner(1, 0, 12), corner(1, 1, 12), corner(0, 1, 12)}}})}),
         {{20, 20, Qt::red}, {1, 1, kNone}, {38, 38, kNone}}},
        {"a triangle of points",
         symbolArchive(
             40, 40,
             {layer("shapePath", 0, 0, 40, 40, filled(red),
                    {{"isClosed", true}, {"points", {corner(0.5, 0, 0), corner(1, 1, 0), corner(0, 1, 0)}}})}),
         {{20, 30, Qt::red}, {3, 3, kNone}, {36, 3, kNone}}},
        {"an instance drawn through its master, stretched to its frame",
         symbolArchive(60, 20, {layer("symbolInstance", 30, 0, 20, 20, json::object(), {{"symbolID", "SYM-GREEN"}})},
                       json::array({greenMaster})),
         {{40, 10, Qt::green}, {10, 10, kNone}, {55, 10, kNone}}},
        {"a layer turned about its centre",
         symbolArchive(40, 40, {layer("rectangle", 0, 15, 40, 10, filled(red), {{"rotation", 90}})}),
         {{20, 5, Qt::red}, {20, 35, Qt::red}, {3, 20, kNone}}},
        {"a clipping mask that clips the layers above it",
         symbolArchive(40, 40,
                       {layer("rectangle", 0, 0, 20, 20, filled(blue), {{"hasClippingMask", true}}),
                        layer("rectangle", 0, 0, 40, 40, filled(red))}),
         {{10, 10, Qt::red}, {30, 30, kNone}}},
        {"a combined shape with a hole cut out",
         symbolArchive(40, 40,
                       {layer("shapeGroup", 0, 0, 40, 40, filled(red),
                              {{"layers",
                                {layer("rectangle", 0, 0, 40, 40, json::object(), {{"booleanOperation", -1}}),
                                 layer("rectangle", 10, 10, 20, 20, json::object(), {{"booleanOperation", 1}})}}})}),
         {{5, 5, Qt::red}, {20, 20, kNone}}},
        {"a drop shadow below its shape",
         symbolArchive(60, 60,
                       {layer("rectangle", 20, 20, 20, 20,
                              {{"fills", json::array({solid(white)})},
                               {"shadows",
                                {{{"_class", "shadow"},
                                  {"isEnabled", true},
                                  {"color", colour(0, 0, 0)},
                                  {"offsetX", 0},
                                  {"offsetY", 8},
                                  {"blurRadius", 0},
                                  {"spread", 0}}}}})}),
         {{30, 30, Qt::white}, {30, 45, Qt::black}, {30, 15, kNone}}},
        {"an inner shadow along the top inside",
         symbolArchive(40, 40,
                       {layer("rectangle", 0, 0, 40, 40,
                              {{"fills", json::array({solid(white)})},
                               {"innerShadows",
                                {{{"_class", "innerShadow"},
                                  {"isEnabled", true},
                                  {"color", colour(0, 0, 0)},
                                  {"offsetX", 0},
                                  {"offsetY", 6},
                                  {"blurRadius", 0},
                                  {"spread", 0}}}}})}),
         {{20, 2, Qt::black}, {20, 30, Qt::white}}},
        {"a bitmap held in the document's JSON",
         symbolArchive(20, 20,
                       {layer("bitmap", 0, 0, 20, 20, json::object(),
                              {{"image",
                                {{"_class", "MSJSONOriginalDataReference"},
                                 {"_ref", "images/red"},
                                 {"data", {{"_data", redImage}}}}}})}),
         {{10, 10, Qt::red}}},
        {"an image fill covering its shape",
         symbolArchive(20, 20,
                       {layer("oval", 0, 0, 20, 20,
                              {{"fills",
                                {{{"_class", "fill"},
                                  {"isEnabled", true},
                                  {"fillType", 4},
                                  {"patternFillType", 1},
                                  {"image", {{"_ref", "images/red"}, {"data", {{"_data", redImage}}}}}}}}})}),
         {{10, 10, Qt::red}, {1, 1, kNone}}},
        {"a layer at half opacity",
         symbolArchive(20, 20,
                       {layer("rectangle", 0, 0, 20, 20,
                              {{"fills", json::array({solid(red)})}, {"contextSettings", {{"opacity", 0.5}}}})}),
         {}},
        {"a hidden layer",
         symbolArchive(20, 20, {layer("rectangle", 0, 0, 20, 20, filled(red), {{"isVisible", false}})}),
         {{10, 10, kNone}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ObjectPictures pictures = drawObjectPictures(c.archive, "SKETCH_SYMBOL");
        const QImage image = decoded(pictures.png);
        // Ends the whole test, not just this case, so the cases after a picture that cannot be
        // decoded are not run.
        ASSERT_FALSE(image.isNull());
        expectProbes(image, c.probes);
    }
    // Index 18 is the case at half opacity; inserting or removing a case before it means changing
    // this number. It has no probes of its own because expectProbes accepts only nearly opaque or
    // nearly transparent pixels, and half of 255 is about 128.
    const QImage half = decoded(drawObjectPictures(cases[18].archive, "SKETCH_SYMBOL").png);
    EXPECT_NEAR(half.pixelColor(10, 10).alpha(), 128, 8);
}

TEST(ObjectPictures, TextIsWrittenInItsRunsColoursOrItsFills) {
    // The single run starts at 0 and is 5 long, so it covers all of "HELLO" and sets it in blue.
    // Only the style passed in differs between the two pictures.
    const auto text = [](json style) {
        return layer(
            "text", 0, 0, 120, 40, std::move(style),
            {{"textBehaviour", 2},
             {"attributedString",
              {{"_class", "attributedString"},
               {"string", "HELLO"},
               {"attributes",
                {{{"_class", "stringAttribute"},
                  {"location", 0},
                  {"length", 5},
                  {"attributes",
                   {{"MSAttributedStringFontAttribute",
                     {{"_class", "fontDescriptor"}, {"attributes", {{"name", "DejaVuSans-Bold"}, {"size", 30}}}}},
                    {"MSAttributedStringColorAttribute", colour(0, 0, 1)}}}}}}}}});
    };
    // The share of the frame's pixels the text covers, and their colour.
    const auto inked = [](const ObjectPictures& pictures, QColor& sample) {
        const QImage image = decoded(pictures.png);
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Counts fully opaque pixels only. Smoothed edges are left out, so the sample is a
                // colour of the text itself, and the last such pixel in reading order decides it.
                if (image.pixelColor(x, y).alpha() == 255) {
                    sample = image.pixelColor(x, y);
                    ++count;
                }
            }
        }
        return count;
    };
    // Stays invalid if no opaque pixel is found, so the comparison of colours then fails as well.
    QColor runColour;
    EXPECT_GT(inked(drawObjectPictures(symbolArchive(120, 40, {text(json::object())}), "SKETCH_SYMBOL"), runColour),
              100);
    EXPECT_EQ(runColour, QColor(Qt::blue));
    QColor fillColour;
    // The run still asks for blue here, so a green result shows that a fill in the style wins over
    // the run's colour.
    EXPECT_GT(
        inked(drawObjectPictures(symbolArchive(120, 40, {text(filled(colour(0, 1, 0)))}), "SKETCH_SYMBOL"), fillColour),
        100);
    EXPECT_EQ(fillColour, QColor(Qt::green));
}

TEST(ObjectPictures, FileCutsArePagesOfTheSameDrawing) {
    // The left half is plain red; the right half is a gradient from white at its top left to black
    // at its bottom right. The one archive is used to check all three formats.
    const json archive = symbolArchive(100, 50,
                                       {layer("rectangle", 0, 0, 50, 50, filled(colour(1, 0, 0))),
                                        layer("rectangle", 50, 0, 50, 50,
                                              {{"fills",
                                                {{{"_class", "fill"},
                                                  {"isEnabled", true},
                                                  {"fillType", 1},
                                                  {"gradient",
                                                   {{"gradientType", 0},
                                                    {"from", "{0, 0}"},
                                                    {"to", "{1, 1}"},
                                                    {"stops",
                                                     {{{"position", 0}, {"color", colour(1, 1, 1)}},
                                                      {{"position", 1}, {"color", colour(0, 0, 0)}}}}}}}}}})});
    const ObjectPictures pictures = drawObjectPictures(archive, "SKETCH_SYMBOL");
    EXPECT_TRUE(pictures.showObject);
    EXPECT_EQ(decoded(pictures.png).size(), QSize(100, 50));
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the text begins with the PDF header. The later checks of this form do the same.
    ASSERT_EQ(pictures.pdf.rfind("%PDF", 0), 0u);
    // This key belongs to a PDF shading, so finding it shows that the gradient was not turned into
    // pixels.
    EXPECT_NE(pictures.pdf.find("/ShadingType"), std::string::npos) << "the gradient as a gradient";
    QSvgRenderer svg(QByteArray::fromStdString(pictures.svg));
    ASSERT_TRUE(svg.isValid());
    EXPECT_EQ(svg.defaultSize(), QSize(100, 50));
    QImage page(100, 50, QImage::Format_ARGB32);
    // The page has to start out transparent, because the renderer paints only what the SVG
    // contains.
    page.fill(Qt::transparent);
    QPainter painter(&page);
    // Without a target rectangle the SVG is fitted to the whole page, which has the drawing's
    // size, so the probes can use the archive's coordinates.
    svg.render(&painter);
    // Painting has to be finished before the page's pixels are read.
    painter.end();
    // The gradient's probes lie 2.5 pixels in from the corners of a 50 pixel square, 5 percent
    // along from either end. That is about 242 instead of 255 and 13 instead of 0, well within the
    // margin.
    expectProbes(page, {{25, 25, Qt::red}, {52, 2, Qt::white}, {97, 47, Qt::black}});
}

TEST(ObjectPictures, StylesShowAsASwatchAndTheirNameWrittenInThem) {
    // The style has a shadow and no fill, and the shadow gives no colour, so the picture depends
    // on what the drawing supplies for both.
    const json shadowOnly = {
        {"style",
         {{"_class", "sharedStyle"},
          {"name", "Card Shadow"},
          {"value",
           {{"_class", "style"},
            {"shadows",
             {{{"_class", "shadow"}, {"isEnabled", true}, {"blurRadius", 4}, {"offsetX", 0}, {"offsetY", 2}}}}}}}}};
    const ObjectPictures swatch = drawObjectPictures(shadowOnly, "SKETCH_LAYER_STYLE");
    EXPECT_TRUE(swatch.showObject);
    const QImage square = decoded(swatch.png);
    ASSERT_FALSE(square.isNull());
    // White under the style, which has no fill of its own, and its shadow below.
    expectProbes(square, {{square.width() / 2, square.height() / 2, Qt::white}});
    // Only the shadow can reach this close to the bottom edge. It is blurred and may be faint, so
    // the check asks just for some coverage.
    EXPECT_GT(square.pixelColor(square.width() / 2, square.height() - 8).alpha(), 0);

    const json bodyText = {
        {"style",
         {{"_class", "sharedStyle"},
          {"name", "Typography/Body Text"},
          {"value",
           {{"_class", "style"},
            {"textStyle",
             {{"_class", "textStyle"},
              {"encodedAttributes",
               {{"MSAttributedStringFontAttribute",
                 {{"_class", "fontDescriptor"}, {"attributes", {{"name", "Helvetica"}, {"size", 16}}}}}}}}}}}}}};
    const ObjectPictures sample = drawObjectPictures(bodyText, "SKETCH_TEXT_STYLE");
    EXPECT_TRUE(sample.showObject);
    const QImage written = decoded(sample.png);
    // The exact size depends on the fonts installed, so only the proportion is checked: a name
    // broken over two lines would not be this wide for its height.
    EXPECT_GT(written.width(), written.height() * 3) << "\"Body Text\" on one line";
    // The preview is a separate entry point and must give a result for the same archive too.
    EXPECT_FALSE(drawObjectPreview(bodyText, "SKETCH_TEXT_STYLE").empty());
}

TEST(ObjectPictures, PicturesThatLeaveSomethingOutSaySo) {
    const json red = colour(1, 0, 0);
    // Names a file without holding its data, unlike the bitmap with "_data" in the earlier test,
    // so the picture can only come from the loader.
    const json someImage = {{"_class", "MSJSONFileReference"}, {"_ref", "images/photo.png"}};
    // A null loader stands for a document that gives no images.
    struct Case {
        const char* name;
        json archive;
        drawing::ImageLoader images;
        bool shows;
    };
    // Whatever cannot be drawn as the layer says counts as left out: an absent master or image, a
    // blur, an unknown class. An archive with no layers is expected to report an omission too,
    // although there was nothing to draw.
    const Case cases[] = {
        {"everything drawn", symbolArchive(20, 20, {layer("rectangle", 0, 0, 20, 20, filled(red))}), nullptr, true},
        {"a master the object does not carry",
         symbolArchive(20, 20,
                       {layer("rectangle", 0, 0, 10, 10, filled(red)),
                        layer("symbolInstance", 10, 10, 10, 10, json::object(), {{"symbolID", "ELSEWHERE"}})}),
         nullptr, false},
        {"an image the document does not give",
         symbolArchive(20, 20, {layer("bitmap", 0, 0, 20, 20, json::object(), {{"image", someImage}})}), nullptr,
         false},
        {"an image the document gives",
         symbolArchive(20, 20, {layer("bitmap", 0, 0, 20, 20, json::object(), {{"image", someImage}})}),
         [](const std::string& name) -> std::optional<std::string> {
             // The loader is asked for the reference exactly as "_ref" has it, folder and
             // extension included, and answers with an empty optional for other names.
             return name == "images/photo.png" ? std::optional(onePNG(Qt::red)) : std::nullopt;
         },
         true},
        {"a blur",
         symbolArchive(20, 20,
                       {layer("rectangle", 0, 0, 20, 20,
                              {{"fills", json::array({solid(red)})},
                               {"blur", {{"_class", "blur"}, {"isEnabled", true}, {"type", 0}, {"radius", 4}}}})}),
         nullptr, false},
        {"nothing that shows", symbolArchive(20, 20, {}), nullptr, false},
        {"an unknown kind of layer",
         symbolArchive(20, 20, {layer("rectangle", 0, 0, 20, 20, filled(red)), layer("hologram", 0, 0, 20, 20)}),
         nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ObjectPictures pictures = drawObjectPictures(c.archive, "SKETCH_SYMBOL", c.images);
        // The two results go together: an object is shown by its picture exactly when the list of
        // omissions is empty.
        EXPECT_EQ(pictures.showObject, c.shows);
        EXPECT_EQ(pictures.omissions.empty(), c.shows);
        // Drawn all the same, as well as can be.
        EXPECT_FALSE(decoded(pictures.png).isNull());
        EXPECT_EQ(pictures.pdf.rfind("%PDF", 0), 0u);
    }
    // Index 3 is the case whose loader gives the image, so it has to follow if the cases are
    // reordered. The pixel proves that the loaded image was really drawn and not merely left
    // unreported.
    const QImage photo = decoded(drawObjectPictures(cases[3].archive, "SKETCH_SYMBOL", cases[3].images).png);
    EXPECT_EQ(photo.pixelColor(10, 10), QColor(Qt::red));
}

TEST(ObjectPictures, FramesOfAnySizeGiveBoundedPictures) {
    struct Case {
        const char* name;
        json frame;
        QSize size;
    };
    // The longer side is limited to 2048 and the other shrinks by the same factor: 8192 by 1024 is
    // scaled by a quarter to 2048 by 256. A size that is absent, not a number or negative falls
    // back to 64 by 64.
    const Case cases[] = {
        {"the frame's size", {{"x", 500}, {"y", 500}, {"width", 120}, {"height", 40}}, QSize(120, 40)},
        {"a huge frame, scaled down whole", {{"width", 1e9}, {"height", 1e9}}, QSize(2048, 2048)},
        {"a wide frame, scaled down whole", {{"width", 8192}, {"height", 1024}}, QSize(2048, 256)},
        {"no size at all", json::object(), QSize(64, 64)},
        {"sizes that say nothing", {{"width", "wide"}, {"height", -3}}, QSize(64, 64)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The archive holds the layer alone, without "symbols" or "styles", so drawing has to
        // manage without those lists.
        const json root = {{"_class", "rectangle"}, {"frame", c.frame}, {"style", filled(colour(1, 0, 0))}};
        const QImage image = decoded(drawObjectPictures({{"layer", root}}, "SKETCH_LAYER").png);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), c.size);
        // The root's own fill, from its own origin, wherever its frame puts it.
        EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1), QColor(Qt::red));
    }
    // A layer that is not an object gives no picture at all, unlike a layer with an unusable
    // frame, which is still drawn at the fallback size.
    EXPECT_TRUE(drawObjectPictures({{"layer", "no layer"}}, "SKETCH_LAYER").png.empty());
    // For a colour the PNG stays empty as well.
    EXPECT_TRUE(drawObjectPictures(json::object(), "COLOR").png.empty());
}

}  // namespace
}  // namespace skp
