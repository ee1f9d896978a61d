// Headings and inline notes: making them, their display text, and editing them.
#include <algorithm>
#include <climits>
#include <cstdint>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "PlimoCore/Errors/InternalError.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Catalog/InlineNoteMarkdown.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Models/General/ServerRecord.hpp"
#include "PlimoCore/Utilities/DrawingTheme.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"
#include "PlimoCore/Utilities/TextExtensions.hpp"
#include "PlimoCore/Utilities/UUID.hpp"

namespace plimo {
namespace {

// `text` trimmed, or `fallback` when that leaves nothing.
std::string trimmedOr(const std::optional<std::string>& text, std::string_view fallback) {
    const std::string_view trimmed = text ? trimmingWhitespaceAndNewlines(*text) : std::string_view();
    return std::string(trimmed.empty() ? fallback : trimmed);
}

// A heading is one line: its words (split at every Unicode white space character,
// line breaks included) joined by single spaces.
std::string singleLine(std::string_view text) {
    // U8_NEXT works with 32-bit indices, so the length is capped at INT32_MAX bytes and anything
    // beyond is dropped. "Red\n  shoes " becomes "Red shoes".
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    std::string line;
    std::int32_t wordStart = -1;
    std::int32_t index = 0;
    // A negative `wordStart` means no word is open. Closing then does nothing, so a run of white
    // space adds a single space and leading white space adds none.
    const auto endWord = [&](std::int32_t end) {
        if (wordStart >= 0) {
            if (!line.empty()) {
                line += ' ';
            }
            line.append(text.substr(static_cast<std::size_t>(wordStart), static_cast<std::size_t>(end - wordStart)));
            wordStart = -1;
        }
    };
    while (index < length) {
        // U8_NEXT moves `index` past the character; the word has to end where the white space
        // begins, not after it.
        const std::int32_t start = index;
        UChar32 c;
        U8_NEXT(bytes, index, length, c);
        // Ill-formed bytes give a negative `c`; they count as part of a word and are copied
        // unchanged.
        if (c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) {
            endWord(start);
        } else if (wordStart < 0) {
            wordStart = start;
        }
    }
    // The last word has no white space after it to close it.
    endWord(length);
    return line;
}

}  // namespace

// Makes an inline note that is in no section yet. Both checks come before the insertion, so a
// throw leaves no half-made item in the context. Text items can be made in version 0 alone; other
// versions are denied.
std::shared_ptr<Item> Item::makeTextItem(const std::optional<std::string>& text, KitVersion& version) {
    ObjectContext* context = version.managedObjectContext();
    if (context == nullptr) {
        throw std::system_error(make_error_code(InternalError::unknown));
    }
    if (version.versionNumber() != 0) {
        throw SyncErrorException(SyncError::Code::permissionDenied);
    }
    auto item = context->insertNewObject<Item>(entityName);
    item->setID(newUUIDString());
    item->setVersion(std::static_pointer_cast<KitVersion>(version.shared_from_this()));
    item->setVersionNumber(0);
    item->setContent(trimmedOr(text, inlineNoteDefault));
    item->setKitID(version.kitID());
    item->setItemType(ItemType::inlineNote);
    markMadeHere(*item);
    return item;
}

std::shared_ptr<Item> Item::createTextItem(const std::optional<std::string>& text, KitVersion& version) {
    return makeTextItem(text, version);
}

// Gets its place from renumberNeighbours(), which may move items already in the section. No item
// is passed as moving, since the new one does not exist yet, and with a count of 1 the first slot
// is the one it takes.
std::shared_ptr<Item> Item::placeTextItem(const std::optional<std::string>& text, Section& section,
                                          const std::shared_ptr<Item>& before, ItemType type) {
    const Slots slots = renumberNeighbours(section, 1, {}, before);
    const auto version = section.version();
    if (!version) {
        throw std::system_error(make_error_code(InternalError::unknown));
    }
    auto item = makeTextItem(text, *version);
    item->setSection(std::static_pointer_cast<Section>(section.shared_from_this()));
    item->setSectionID(section.id());
    item->setDisplayOrder(static_cast<double>(slots.first));
    item->setItemType(type);
    // Set again because makeTextItem() fell back to the inline note's default; a heading with
    // blank text needs its own.
    item->setContent(trimmedOr(text, type == ItemType::heading ? headingDefault : inlineNoteDefault));
    return item;
}

std::shared_ptr<Item> Item::heading(const std::optional<std::string>& text, Section& section,
                                    const std::shared_ptr<Item>& before) {
    return placeTextItem(text, section, before, ItemType::heading);
}

std::shared_ptr<Item> Item::inlineNote(const std::optional<std::string>& text, Section& section,
                                       const std::shared_ptr<Item>& before) {
    return placeTextItem(text, section, before, ItemType::inlineNote);
}

StyledText::Font Item::defaultContentFont() const {
    return itemType() == ItemType::heading ? StyledText::Font::system(24, StyledText::FontWeight::bold)
                                           : StyledText::Font::system(13);
}

const StyledText::ParagraphStyle& Item::textParagraphStyle() {
    // Built once, on the first call, and shared by all items from then on.
    static const StyledText::ParagraphStyle style = [] {
        StyledText::ParagraphStyle wrapping;
        wrapping.lineBreakMode = StyledText::LineBreakMode::wordWrapping;
        return wrapping;
    }();
    return style;
}

StyledText::Attributes Item::textAttributes() const {
    StyledText::Attributes attributes;
    attributes.font = defaultContentFont();
    attributes.foregroundColor = themeDarkTextColor();
    attributes.paragraphStyle = textParagraphStyle();
    return attributes;
}

// Created on first need. Elsewhere a null `text_` means that nothing is being edited and nothing
// has been formatted.
Item::TextState& Item::textState() {
    if (!text_) {
        text_ = std::make_unique<TextState>();
    }
    return *text_;
}

// Text being edited is shown as it is, even when empty, so a placeholder cannot appear in the
// middle of an edit. Placeholders stand in for stored content that is missing or blank.
std::string Item::displayText() const {
    if (text_ && text_->editingContent) {
        return *text_->editingContent;
    }
    if (const auto text = currentContent()) {
        return *text;
    }
    return itemType() == ItemType::heading ? "Header" : "Add text here...";
}

// Formatted on first use and then kept. The reference points into that cache, which setContent(),
// setType(), setEditingContent() and commitEditingContent() can clear, so it must not be held
// across them.
const StyledText& Item::attributedString() {
    TextState& state = textState();
    if (!state.attributedString) {
        // Markdown and links apply to inline notes; a heading shows its characters as typed.
        if (itemType() == ItemType::inlineNote) {
            StyledText text = renderInlineNoteMarkdown(displayText(), textAttributes());
            addLinkAttributes(text);
            state.attributedString = std::move(text);
        } else {
            state.attributedString = StyledText(displayText(), textAttributes());
        }
    }
    return *state.attributedString;
}

StyledText Item::rawAttributedString() const { return StyledText(displayText(), textAttributes()); }

void Item::setContent(const std::optional<std::string>& text) {
    if (content() == text) {
        return;  // the display text still shows it
    }
    if (text_) {
        text_->attributedString.reset();
    }
    setOptional("content", text);
}

void Item::setType(std::string_view type) {
    if (this->type() == type) {
        return;
    }
    // The type decides the font, the placeholder and whether Markdown is rendered, so text
    // formatted for the old type is dropped.
    if (text_) {
        text_->attributedString.reset();
    }
    setValue("type", type);
}

// Text being edited comes back untrimmed, while stored content is trimmed and gives none when
// blank.
std::optional<std::string> Item::currentContent() const {
    if (text_ && text_->editingContent) {
        return text_->editingContent;
    }
    const std::optional<std::string> stored = content();
    if (!stored) {
        return std::nullopt;
    }
    const std::string_view trimmed = trimmingWhitespaceAndNewlines(*stored);
    return trimmed.empty() ? std::nullopt : std::optional<std::string>(trimmed);
}

// Passing none ends an edit without storing it. The formatted text is dropped in both cases, as it
// is made from the edited text for as long as there is one.
void Item::setEditingContent(std::optional<std::string> text) {
    if (!text && !text_) {
        return;  // nothing edited and nothing formatted yet
    }
    TextState& state = textState();
    state.attributedString.reset();
    state.editingContent = std::move(text);
}

// Stores the edited text and ends the edit. The result is true when the stored text differs from
// what was typed, so the text on show has changed: "Red " is stored as "Red" and gives true, "Red"
// gives false. Blank text moves the item to the trash and gives false.
bool Item::commitEditingContent() {
    if (!text_ || !text_->editingContent) {
        return false;
    }
    const std::string typed = std::move(*text_->editingContent);
    // Moving the string out leaves the optional set, so it is reset here; until then displayText()
    // would go on preferring it.
    text_->editingContent.reset();
    const std::string_view trimmed = trimmingWhitespaceAndNewlines(typed);
    if (trimmed.empty()) {
        moveToTrash();
        return false;
    }
    const std::string result = itemType() == ItemType::heading ? singleLine(trimmed) : std::string(trimmed);
    // An edit that ends with the same content does not mark the item modified.
    if (content() != result) {
        setContent(result);
        markModified();
    }
    if (result == typed) {
        return false;
    }
    // setContent() may not have run: with "Red" stored and "Red " typed the content is equal, yet
    // the cache may still hold the typed text.
    text_->attributedString.reset();
    return true;
}

}  // namespace plimo
