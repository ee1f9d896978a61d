/*
 * Turns plain facts about a font into an install state, and state plus style summary into the info
 * bar's texts. The functions touch no widgets or assets and depend on their arguments alone.
 */
#include "PlimoApp/UI/CollectionViewCells/TextStyleStatus.hpp"

namespace plimo::app {

TextStyleStatus textStyleStatus(const TextStyleFacts& facts) {
    if (!facts.hasFontDescription) {
        return TextStyleStatus::noFont;
    }
    // The download is checked before the installation, so an asset without its file reports
    // downloading even if the font is already installed.
    if (facts.hasAsset && !facts.downloaded) {
        return TextStyleStatus::downloading;
    }
    return facts.fontInstalled ? TextStyleStatus::installed : TextStyleStatus::ready;
}

std::optional<QString> textStyleString(bool hasTextStyle, const std::optional<QString>& fontDisplayName,
                                       const std::optional<QString>& size) {
    if (!hasTextStyle) {
        return std::nullopt;
    }
    // "Georgia" and "24" give "Georgia  24"; without a size only the name remains.
    QStringList parts{fontDisplayName.value_or(QStringLiteral("Default font"))};
    if (size) {
        parts << *size;
    }
    return parts.join(QStringLiteral("  "));
}

QStringList textStyleToolbarTexts(TextStyleStatus status, const std::optional<QString>& styleString) {
    QStringList texts;
    switch (status) {
    case TextStyleStatus::downloading: texts << QStringLiteral("Loading..."); break;
    case TextStyleStatus::ready: texts << QStringLiteral("Not installed \u2022") << QStringLiteral("Install"); break;
    case TextStyleStatus::installed: texts << QStringLiteral("Installed"); break;
    case TextStyleStatus::noFont: break;
    }
    if (styleString) {
        // The bullet separates the summary from a status, so noFont gets none.
        texts << (texts.isEmpty() ? *styleString : QStringLiteral("\u2022\u00A0") + *styleString);
    }
    return texts;
}

}  // namespace plimo::app
