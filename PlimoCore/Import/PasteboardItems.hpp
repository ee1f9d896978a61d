// Reading catalog items back from a pasteboard (paste or drop into the
// application): the one reader of the item type "com.plimoapp.item".
#pragma once

#include <memory>
#include <optional>
#include <vector>

namespace plimo {

class Item;
class ObjectContext;
class Pasteboard;

// The catalog items that `pasteboard`'s items name, in pasteboard order, or none
// when there are none. The context is `in`, else the current session's context for
// the calling thread; with neither the result is none. Per pasteboard item: a
// writer of this process whose item lives in that context gives its item directly;
// otherwise the item entry's "uri" names the object in that context (a failed
// fetch logs the error "Unable to fetch item by pasteboard uri ..." and skips the
// entry); an entry without a "uri" of this store falls back to its "uuid", the id
// of a draft item (version 0) looked up in that same context. Entries that are no
// object, or an empty one, are skipped.
// Requires: on the queue of the context.
std::optional<std::vector<std::shared_ptr<Item>>> pasteboardItems(const Pasteboard& pasteboard,
                                                                  ObjectContext* in = nullptr);

}  // namespace plimo
