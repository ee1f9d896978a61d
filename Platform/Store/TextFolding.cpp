#include "Platform/Store/TextFolding.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "Platform/Text/AsciiCase.hpp"

namespace plimo {
std::string foldText(std::string_view text, bool caseInsensitive, bool removeDiacritics) {
    if (isAscii(text)) {
        // ASCII has no marks and no decompositions, and its full case folding is
        // plain lower-casing: the common case stays off ICU's slower path.
        return caseInsensitive ? asciiLowercased(text) : std::string(text);
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) {
        return std::string(text);  // ICU data missing: compare unfolded rather than fail the search
    }
    icu::UnicodeString value =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    value = nfd->normalize(value, status);
    if (caseInsensitive) {
        value.foldCase();
        value = nfd->normalize(value, status);
    }
    if (removeDiacritics) {
        icu::UnicodeString stripped;
        for (int32_t i = 0; i < value.length();) {
            const UChar32 c = value.char32At(i);
            if (u_charType(c) != U_NON_SPACING_MARK) {
                stripped.append(c);
            }
            i += U16_LENGTH(c);
        }
        value = stripped;
    }
    value = nfc->normalize(value, status);
    if (U_FAILURE(status)) {
        return std::string(text);
    }
    std::string folded;
    value.toUTF8String(folded);
    return folded;
}

}  // namespace plimo
