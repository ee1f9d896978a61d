// Loading one relationship of many objects at once.
//
// Following a to-one reads its target's row when the context does not hold it yet,
// and a to-many's first use fetches its members, one query per object. A page about
// to follow the same relationship of a whole list of objects (the assets of the
// matches of a search, the meta entries of a kit's assets) reads them here instead,
// in a few queries; afterwards ManagedObject::object() finds each target in the
// context and ManagedObject::objects() each object's members.
// Lives on the context's queue, like the objects.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

namespace plimo {

class ManagedObject;
class ObjectContext;

// Reads into `context` the targets of the to-one `key` of `objects` that it does
// not hold yet, with their rows' primary keys in lists of at most kPrefetchBatch.
// Objects without a target or without a context, targets already held (changed
// ones keep their changes), unsaved targets of another context and rows gone are
// skipped. Returns how many objects were read. Throws StoreError when SQLite
// fails; the objects read before stay in the context.
// REQUIRES: every object in a context is in `context`, and `key` is a to-one of
// each one's entity (a misspelt key stops the program, as ManagedObject::object()
// does).
std::size_t prefetchToOne(ObjectContext& context, std::span<const std::shared_ptr<ManagedObject>> objects,
                          std::string_view key);

// Loads the to-many `key` of `objects` whose members are not loaded yet (or stale)
// with one fetch per kPrefetchBatch objects, as ManagedObject::objects() would: the
// members include this context's unsaved changes, in the order objects() gives.
// Objects without a context and unsaved objects are skipped (objects() finds their
// members itself). Returns how many members were read. Throws StoreError when
// SQLite fails; the objects loaded before keep their members.
// REQUIRES: as prefetchToOne, with `key` a to-many of each one's entity.
std::size_t prefetchToMany(ObjectContext& context, std::span<const std::shared_ptr<ManagedObject>> objects,
                           std::string_view key);

inline constexpr std::size_t kPrefetchBatch = 256;

}  // namespace plimo
