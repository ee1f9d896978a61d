// What a text style card says about its font: the install state, and the texts of
// its info bar from the left (status, install button, style summary). The card
// reads the state afresh after installing or uninstalling, so it never shows a
// result the font folder does not hold. Pure.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace plimo::app {

enum class TextStyleStatus { downloading, ready, installed, noFont };

struct TextStyleFacts {
    bool hasFontDescription = false;
    bool hasAsset = false;
    bool downloaded = false;
    bool fontInstalled = false;  // the font is known to fontconfig
};

TextStyleStatus textStyleStatus(const TextStyleFacts& facts);

// The style summary: the font's display name (or "Default font") and the size as
// stored, two spaces apart; none without a text style.
std::optional<QString> textStyleString(bool hasTextStyle, const std::optional<QString>& fontDisplayName,
                                       const std::optional<QString>& size);

// The info bar's texts in order: the status button's title ("Loading...",
// "Not installed •", "Installed"), "Install" while the font is missing, then the
// summary, behind a bullet and a no-break space when status items precede it.
QStringList textStyleToolbarTexts(TextStyleStatus status, const std::optional<QString>& styleString);

}  // namespace plimo::app
