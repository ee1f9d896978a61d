// The installed-font provider over the tests' private fonts (see TestFonts): which
// families it offers, how a query narrows them, and the faces of a family.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Fonts/FontListing.hpp"

#include "PlimoCore/Models/Catalog/InstalledFontProvider.hpp"

#include "tests/support/RecordingDestination.hpp"
#include "tests/support/TestFonts.hpp"

namespace plimo::test {
namespace {

// Collects the provider's log lines along with its answers, since a font that is left out shows up
// only in the log. The helpers turn the completion-style calls into plain return values, which
// works because the provider answers before its call returns.
class InstalledFontProviderTest : public testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP leaves SetUp at once and the test body is not run, so without the fonts no
        // destination is added.
        if (!TestFonts::use().available()) {
            GTEST_SKIP() << "fonts-dejavu-core is not installed";
        }
        Logger::addDestination(logged);
    }

    // The names of the families the provider answers for `query`, comma-joined.
    static std::string familiesFor(InstalledFontProvider& provider, const std::string& query) {
        // Stays empty until the completion runs, which tells "never answered" from an answer with
        // no families, whose joined text is "".
        std::optional<std::string> names;
        provider.families(query, [&](Result<std::vector<FontFamily>> result) {
            std::string joined;
            for (const FontFamily& family : result.get()) {
                // A listed family carries no faces. They are asked for separately through
                // variants().
                EXPECT_EQ(family.source, "file");
                EXPECT_TRUE(family.variants.empty());
                joined += (joined.empty() ? "" : ", ") + family.name;
            }
            names = joined;
        });
        EXPECT_TRUE(names.has_value()) << "the completion ran before the call returned";
        return names.value_or("<no answer>");
    }

    static Result<std::vector<FontVariant>> variantsOf(InstalledFontProvider& provider, const std::string& family) {
        // The lambda writes to this local by reference, so the completion must have run before the
        // function returns.
        std::optional<Result<std::vector<FontVariant>>> answer;
        provider.variants({family, "file", {}}, [&](Result<std::vector<FontVariant>> result) { answer = result; });
        if (!answer) {
            // An ASSERT macro cannot be used in a function that returns a value, so the failure is
            // recorded here and an error result is returned in its place.
            ADD_FAILURE() << "the completion did not run before the call returned";
            return SyncError(SyncError::Code::unknown, "no answer");
        }
        return *answer;
    }

    // Looks for an exact match of level and message anywhere in the log, so other lines and their
    // order do not matter.
    bool wasLogged(Logger::Level level, const std::string& message) const {
        const std::vector<LogRecord> records = logged->records();
        return std::any_of(records.begin(), records.end(),
                           [&](const LogRecord& record) { return record.level == level && record.message == message; });
    }

    LoggerReset loggerReset;
    std::shared_ptr<RecordingDestination> logged = std::make_shared<RecordingDestination>();
};

TEST_F(InstalledFontProviderTest, OffersSingleFaceFontsOutsideThePlimoFolder) {
    InstalledFontProvider provider;
    // The names come in alphabetical order.
    EXPECT_EQ(familiesFor(provider, ""), "DejaVu Math TeX Gyre, DejaVu Sans, DejaVu Sans Mono, DejaVu Serif");
    // Left out, each with the debug line naming its type.
    EXPECT_TRUE(
        wasLogged(Logger::Level::debug, "Font not supported: Collected Family -- public.truetype-collection-font"));
    // This font has an ordinary single-face type, so it is its place in the Plimo folder that
    // rules it out, though the log line is worded the same as for the collection.
    EXPECT_TRUE(wasLogged(Logger::Level::debug, "Font not supported: Fixture Only -- public.truetype-ttf-font"));
}

// Passing a list to the constructor replaces the installed families. One unusable family does not
// fail the request: the completion still gets a successful, empty list, and the log names the
// family in its extra data.
TEST_F(InstalledFontProviderTest, AFamilyWithoutAFileIsLeftOutWithAnErrorLine) {
    FontFace fileless;
    fileless.family = "Nowhere";
    InstalledFontProvider provider(std::vector<InstalledFamily>{{"Nowhere", {fileless}}});
    EXPECT_EQ(familiesFor(provider, ""), "");
    const std::vector<LogRecord> records = logged->records();
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].level, Logger::Level::error);
    EXPECT_EQ(records[0].message, "Unable to determine font file for family");
    EXPECT_EQ(records[0].extra, nlohmann::json({{"family", "Nowhere"}}));
}

// The match ignores case and may start anywhere. " MONO " becomes "mono" and is found in one name,
// while "vu se" runs across the blank in "DejaVu Serif". A query with nothing left after trimming
// is the same as no query.
TEST_F(InstalledFontProviderTest, AQueryIsLowerCasedTrimmedAndFoundInsideNames) {
    InstalledFontProvider provider;
    const std::string all = familiesFor(provider, "");
    struct Case {
        const char* query;
        std::string families;
    };
    const Case cases[] = {
        {"   ", all},
        {"\n\t", all},
        {" MONO ", "DejaVu Sans Mono"},
        {"sans", "DejaVu Sans, DejaVu Sans Mono"},
        {"vu se", "DejaVu Serif"},
        {"DejaVu  Sans", ""},  // inner blanks stay
        {"roboto", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(familiesFor(provider, c.query), c.families);
    }
}

// Lighter faces come first, and within one weight the upright face precedes the oblique one: Book,
// Oblique, Bold, Bold Oblique. The second text of each variant is the font name a FontSource takes
// over.
TEST_F(InstalledFontProviderTest, FacesComeFromFontconfigInWeightOrder) {
    InstalledFontProvider provider;
    const Result<std::vector<FontVariant>> mono = variantsOf(provider, "DejaVu Sans Mono");
    ASSERT_TRUE(mono.ok());
    EXPECT_EQ(*mono.value(), (std::vector<FontVariant>{{"Book", "DejaVuSansMono"},
                                                       {"Oblique", "DejaVuSansMono-Oblique"},
                                                       {"Bold", "DejaVuSansMono-Bold"},
                                                       {"Bold Oblique", "DejaVuSansMono-BoldOblique"}}));

    // An unknown family has no faces, and that is no error.
    const Result<std::vector<FontVariant>> unknown = variantsOf(provider, "No Such Family");
    ASSERT_TRUE(unknown.ok());
    EXPECT_TRUE(unknown.value()->empty());

    // Faces are looked up by name, not from the provider's own list: the family
    // under "Plimo" has faces, the collection's first face is no single face.
    EXPECT_TRUE(variantsOf(provider, "Fixture Only").ok());
    // A family that exists but has no usable face is an error, unlike the unknown family above,
    // which gives an empty success.
    const Result<std::vector<FontVariant>> collected = variantsOf(provider, "Collected Family");
    ASSERT_FALSE(collected.ok());
    EXPECT_EQ(collected.error()->code, SyncError::Code::unknown);
    EXPECT_EQ(collected.error()->message, "This font is not supported by Plimo");
}

}  // namespace
}  // namespace plimo::test
