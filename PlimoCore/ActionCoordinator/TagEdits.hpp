// What the tag edit actions share: reading typed tags, naming the actions, and the
// check of the item that a single-item action edits.
//
// Tags compare ignoring case everywhere here. Lives on the main thread with the
// actions.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plimo {

class Asset;
class Item;

// The tags typed in `text`: the pieces between commas, trimmed of white space and
// line breaks, without the empty ones. Order, repeats and case stay as typed.
std::vector<std::string> parseTags(std::string_view text);

// "<verb> <n> tag", with "s" unless n is 1 ("Add 1 tag", "Remove 3 tags").
std::string tagCountName(std::string_view verb, std::size_t count);

// The asset of the single item that a tag action edits. Throws
// std::system_error(InternalError::unknown) when the item is not editable or has no asset.
std::shared_ptr<Asset> requireEditableAsset(const Item& item);

}  // namespace plimo
