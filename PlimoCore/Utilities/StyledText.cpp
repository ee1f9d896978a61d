/*
 * Stores a text and its attribute runs in one block that copies share until one of them is written
 * to. Changes to a range pass through one routine that checks the range, makes the block private,
 * splits the runs at both ends, edits the runs between and joins equal neighbours again. Appending
 * puts new runs at the end and joins them in the same way. Lookup by byte index and comparison of
 * two texts both rely on the runs being sorted, free of gaps and in this joined form.
 */
#include "PlimoCore/Utilities/StyledText.hpp"

#include <algorithm>
#include <utility>

#include "Platform/Diagnostics/Fatal.hpp"

namespace plimo {

// The runs tile the text: the first starts at byte 0 and each further one where its predecessor
// ends. Code that changes one member must bring the other into step.
struct StyledText::Storage {
    std::string text;
    std::vector<Run> runs;
};

namespace {

// UTF-8 continuation bytes have 10 as their top two bits: of the bytes C3 A9 for "é", only A9
// matches.
bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Joins equal neighbours and drops empty runs, so that equal texts have equal runs.
void normalize(std::vector<StyledText::Run>& runs) {
    std::vector<StyledText::Run> joined;
    joined.reserve(runs.size());
    for (StyledText::Run& run : runs) {
        if (run.range.length == 0) {
            continue;
        }
        // Runs are contiguous, so lengthening the last kept run is enough: {0, 3} and {3, 2} with
        // equal attributes become {0, 5}. An empty run dropped between two equal ones does not
        // keep them apart.
        if (!joined.empty() && joined.back().attributes == run.attributes) {
            joined.back().range.length += run.range.length;
            continue;
        }
        joined.push_back(std::move(run));
    }
    runs = std::move(joined);
}

// The index of the run that holds byte `index`. Requires: index < text length.
std::size_t runIndexAt(const std::vector<StyledText::Run>& runs, std::size_t index) {
    // Finds the first run that starts after `index`; the one before it holds the byte. With runs
    // starting at 0, 5 and 9, index 5 finds the third run and yields 1. As the first run starts at
    // 0, the subtraction below cannot wrap.
    const auto after = std::upper_bound(runs.begin(), runs.end(), index, [](std::size_t i, const StyledText::Run& run) {
        return i < run.range.location;
    });
    return static_cast<std::size_t>(after - runs.begin()) - 1;
}

// Makes `position` a run boundary; returns the index of the run that starts there
// (runs.size() when it is the end of the text).
std::size_t splitAt(std::vector<StyledText::Run>& runs, std::size_t position, std::size_t textLength) {
    // No run starts at the end of the text, and runIndexAt() requires an index before it.
    if (position >= textLength) {
        return runs.size();
    }
    const std::size_t index = runIndexAt(runs, position);
    StyledText::Run& run = runs[index];
    if (run.range.location == position) {
        return index;
    }
    // The tail is built before the run is shortened, because it needs the old end: {0, 10} split
    // at 4 gives {0, 4} and {4, 6}. The insertion can move the elements, so `run` must not be used
    // after it.
    StyledText::Run tail{{position, run.range.end() - position}, run.attributes};
    run.range.length = position - run.range.location;
    runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(index) + 1, std::move(tail));
    return index + 1;
}

template <typename T>
bool holds(const StyledText::AttributeValue& value) {
    return std::holds_alternative<T>(value);
}

// Whether `value` has the type that `key` takes.
bool fits(StyledText::Attribute key, const StyledText::AttributeValue& value) {
    using A = StyledText::Attribute;
    // Must agree with the member types of Attributes, since assign() extracts exactly the type
    // accepted here.
    switch (key) {
    case A::font: return holds<StyledText::Font>(value);
    case A::foregroundColor:
    case A::underlineColor:
    case A::strikethroughColor: return holds<StyledText::Color>(value);
    case A::underlineStyle:
    case A::strikethroughStyle: return holds<StyledText::LineStyle>(value);
    case A::link: return holds<std::string>(value);
    case A::cursor: return holds<StyledText::Cursor>(value);
    case A::paragraphStyle: return holds<StyledText::ParagraphStyle>(value);
    case A::kern: return holds<double>(value);
    }
    fatal("StyledText::Attribute value out of range");
}

template <typename T>
std::optional<StyledText::AttributeValue> wrap(const std::optional<T>& member) {
    if (!member) {
        return std::nullopt;
    }
    return StyledText::AttributeValue(*member);
}

template <typename T>
void assign(std::optional<T>& member, const std::optional<StyledText::AttributeValue>& value) {
    if (value) {
        // std::get throws when the variant holds another type; setValue() rules that out with
        // fits() before it calls this.
        member = std::get<T>(*value);
    } else {
        member.reset();
    }
}

template <typename T>
void mergeMember(std::optional<T>& member, const std::optional<T>& other) {
    if (other) {
        member = other;
    }
}

}  // namespace

StyledText::Font StyledText::Font::system(double pointSize, FontWeight weight) {
    Font font;
    font.pointSize = pointSize;
    font.weight = weight;
    return font;
}

StyledText::Font StyledText::Font::named(std::string postScriptName, double pointSize) {
    Font font;
    font.postScriptName = std::move(postScriptName);
    font.pointSize = pointSize;
    return font;
}

bool StyledText::Attributes::empty() const { return *this == Attributes{}; }

std::optional<StyledText::AttributeValue> StyledText::Attributes::value(Attribute key) const {
    switch (key) {
    case Attribute::font: return wrap(font);
    case Attribute::foregroundColor: return wrap(foregroundColor);
    case Attribute::underlineStyle: return wrap(underlineStyle);
    case Attribute::underlineColor: return wrap(underlineColor);
    case Attribute::strikethroughStyle: return wrap(strikethroughStyle);
    case Attribute::strikethroughColor: return wrap(strikethroughColor);
    case Attribute::link: return wrap(link);
    case Attribute::cursor: return wrap(cursor);
    case Attribute::paragraphStyle: return wrap(paragraphStyle);
    case Attribute::kern: return wrap(kern);
    }
    fatal("StyledText::Attribute value out of range");
}

void StyledText::Attributes::setValue(Attribute key, std::optional<AttributeValue> value) {
    // Removal carries no value and so has no type to check.
    if (value && !fits(key, *value)) {
        fatal("StyledText attribute value of the wrong type for its key");
    }
    switch (key) {
    case Attribute::font: return assign(font, value);
    case Attribute::foregroundColor: return assign(foregroundColor, value);
    case Attribute::underlineStyle: return assign(underlineStyle, value);
    case Attribute::underlineColor: return assign(underlineColor, value);
    case Attribute::strikethroughStyle: return assign(strikethroughStyle, value);
    case Attribute::strikethroughColor: return assign(strikethroughColor, value);
    case Attribute::link: return assign(link, value);
    case Attribute::cursor: return assign(cursor, value);
    case Attribute::paragraphStyle: return assign(paragraphStyle, value);
    case Attribute::kern: return assign(kern, value);
    }
    fatal("StyledText::Attribute value out of range");
}

void StyledText::Attributes::merge(const Attributes& other) {
    mergeMember(font, other.font);
    mergeMember(foregroundColor, other.foregroundColor);
    mergeMember(underlineStyle, other.underlineStyle);
    mergeMember(underlineColor, other.underlineColor);
    mergeMember(strikethroughStyle, other.strikethroughStyle);
    mergeMember(strikethroughColor, other.strikethroughColor);
    mergeMember(link, other.link);
    mergeMember(cursor, other.cursor);
    mergeMember(paragraphStyle, other.paragraphStyle);
    mergeMember(kern, other.kern);
}

StyledText::StyledText() = default;

StyledText::StyledText(std::string text, Attributes attributes) {
    // An empty text keeps no storage and drops `attributes`, as a run may not be empty.
    if (text.empty()) {
        return;
    }
    storage_ = std::make_shared<Storage>();
    // Taken before the move, which leaves `text` with an unspecified length.
    const std::size_t length = text.size();
    storage_->text = std::move(text);
    storage_->runs.push_back(Run{{0, length}, std::move(attributes)});
}

const std::string& StyledText::text() const {
    // The function returns a reference, so a text without storage needs a string that outlives the
    // call.
    static const std::string kEmpty;
    return storage_ ? storage_->text : kEmpty;
}

std::span<const StyledText::Run> StyledText::runs() const {
    if (!storage_) {
        return {};
    }
    return storage_->runs;
}

// Call this before any write, and take references into the storage only from its result: those
// obtained earlier may point into the block that the other copies keep.
StyledText::Storage& StyledText::mutableStorage() {
    // Another copy still reads the shared storage: give this one its own before writing.
    if (!storage_) {
        storage_ = std::make_shared<Storage>();
    } else if (storage_.use_count() > 1) {
        storage_ = std::make_shared<Storage>(*storage_);
    }
    return *storage_;
}

void StyledText::append(const StyledText& other) {
    if (other.empty()) {
        return;
    }
    if (empty()) {
        // Shares the other's block instead of copying it; the first later write to either text
        // separates them.
        storage_ = other.storage_;
        return;
    }
    // Copy the other's runs first: `other` may be this very text.
    std::vector<Run> added(other.runs().begin(), other.runs().end());
    const std::string addedText = other.text();
    Storage& storage = mutableStorage();
    const std::size_t offset = storage.text.size();
    storage.text += addedText;
    for (Run& run : added) {
        // Moves the run from the other text's positions to this one's: appended to 5 bytes, {0, 3}
        // becomes {5, 3}.
        run.range.location += offset;
        storage.runs.push_back(std::move(run));
    }
    normalize(storage.runs);
}

void StyledText::append(std::string_view text, const Attributes& attributes) {
    if (text.empty()) {
        return;
    }
    Storage& storage = mutableStorage();
    const std::size_t offset = storage.text.size();
    storage.text.append(text);
    storage.runs.push_back(Run{{offset, text.size()}, attributes});
    // Joins the new run to the previous one when their attributes are equal, so text built piece
    // by piece in one style stays a single run.
    normalize(storage.runs);
}

StyledText::Attributes StyledText::attributesAt(std::size_t index, Range* effectiveRange) const {
    // Also guarantees that `storage_` is set below, since the length is 0 without it.
    if (index >= length()) {
        fatal("StyledText::attributesAt: index past the end of the text");
    }
    const Run& run = storage_->runs[runIndexAt(storage_->runs, index)];
    if (effectiveRange) {
        *effectiveRange = run.range;
    }
    return run.attributes;
}

StyledText::Attributes StyledText::allAttributes() const {
    if (empty()) {
        return {};
    }
    return attributesAt(0);
}

void StyledText::checkRange(Range range) const {
    const std::string& text = this->text();
    // Compares by subtraction because location + length could overflow; the first test keeps the
    // subtraction from wrapping. In a text of 10 bytes, {4, 6} and {10, 0} pass and {4, 7} fails.
    if (range.location > text.size() || range.length > text.size() - range.location) {
        fatal("StyledText: range outside the text");
    }
    const auto cutsSequence = [&](std::size_t position) {
        // The end of the text is a valid boundary with no byte to inspect.
        return position < text.size() && isContinuationByte(text[position]);
    };
    if (cutsSequence(range.location) || cutsSequence(range.end())) {
        fatal("StyledText: range cuts a UTF-8 sequence");
    }
}

template <typename Edit>
void StyledText::editRange(Range range, Edit edit) {
    // Comes before the test for an empty range, so an empty range at a bad position stops the
    // program too.
    checkRange(range);
    // Returning here avoids copying shared storage when nothing would change.
    if (range.length == 0) {
        return;
    }
    Storage& storage = mutableStorage();
    // The start must be split first: the second split inserts only behind `first`, which therefore
    // stays valid. For one run {0, 10} and the range {3, 4}, the runs become {0, 3}, {3, 4} and
    // {7, 3}, with `first` 1 and `last` 2, so just the middle one is edited.
    const std::size_t first = splitAt(storage.runs, range.location, storage.text.size());
    const std::size_t last = splitAt(storage.runs, range.end(), storage.text.size());
    for (std::size_t i = first; i < last; ++i) {
        edit(storage.runs[i].attributes);
    }
    normalize(storage.runs);
}

void StyledText::addAttributes(const Attributes& attributes, Range range) {
    editRange(range, [&](Attributes& runAttributes) { runAttributes.merge(attributes); });
}

void StyledText::addAttribute(Attribute key, AttributeValue value, Range range) {
    // Checked here as well as in setValue(), which is not reached when the range is empty.
    if (!fits(key, value)) {
        fatal("StyledText attribute value of the wrong type for its key");
    }
    // Each run gets its own copy of `value`; moving it would leave nothing for the later runs in
    // the range.
    editRange(range, [&](Attributes& runAttributes) { runAttributes.setValue(key, value); });
}

void StyledText::setAttributes(const Attributes& attributes, Range range) {
    editRange(range, [&](Attributes& runAttributes) { runAttributes = attributes; });
}

void StyledText::removeAttribute(Attribute key, Range range) {
    editRange(range, [&](Attributes& runAttributes) { runAttributes.setValue(key, std::nullopt); });
}

StyledText StyledText::setColor(const Color& color) const { return setValue(color, Attribute::foregroundColor); }

StyledText StyledText::setValue(AttributeValue value, Attribute key) const {
    // Shares storage until addAttribute() writes to the copy, which leaves this text untouched.
    // For an empty text the range is {0, 0} and the copy stays empty.
    StyledText copy = *this;
    copy.addAttribute(key, std::move(value), Range{0, copy.length()});
    return copy;
}

bool StyledText::operator==(const StyledText& other) const {
    // Copies that still share a block, and two texts without storage, are equal without comparing
    // contents.
    if (storage_ == other.storage_) {
        return true;
    }
    if (text() != other.text()) {
        return false;
    }
    const std::span<const Run> mine = runs();
    const std::span<const Run> theirs = other.runs();
    // Comparing run by run is enough because equal neighbours are joined: the same styling cannot
    // appear as {0, 5} in one text and as {0, 3}, {3, 2} in the other.
    return std::equal(mine.begin(), mine.end(), theirs.begin(), theirs.end());
}

}  // namespace plimo
