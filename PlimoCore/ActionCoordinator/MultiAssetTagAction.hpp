// What the several-item tag actions share. Made from a tag text and some items, an
// action records the keyword list of each item the user may edit, and works from
// those lists ever after: redo and undo ask the subclass what each recorded list
// becomes and write that to the item's asset (replacing any tag change made to it
// in between), marking the asset changed. The session is asked to push once per
// step, whether or not anything changed.
//
// An item that is gone, deleted, without its asset or no longer editable is skipped,
// and nothing is done without a session, so undo and redo never fail.
//
// Lives on the main thread; works in the current context.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Store/ObjectID.hpp"

#include "PlimoCore/ActionCoordinator/Action.hpp"

namespace plimo {

class Item;

class MultiAssetTagAction : public Action {
public:
    // The keyword list of each item taking part, keyed by its object ID, as it was
    // when the action was made.
    using RecordedKeywords = std::map<ObjectID, std::vector<std::string>>;

    // Applies the change; then sends the usage event "Edit tags" with "action" set to
    // the subclass's word; true.
    bool execute() override;
    void undo() override;
    void redo() override;

    const RecordedKeywords& items() const { return items_; }

protected:
    // Parses `source` and records the editable items of `items`. Throws
    // std::system_error(InternalError::unknown) when the text names no tag or no item has an
    // asset, and SyncErrorException(permissionDenied) when some have one but none of
    // those may be edited. `eventAction` is the "action" of the usage event.
    MultiAssetTagAction(const std::vector<std::shared_ptr<Item>>& items, std::string_view source,
                        std::string eventAction);

    const std::vector<std::string>& tags() const { return tags_; }

    // The list that a recorded list `previous` becomes on redo / on undo; none when
    // nothing is to be written for it.
    virtual std::optional<std::vector<std::string>> redone(const std::vector<std::string>& previous) const = 0;
    virtual std::optional<std::vector<std::string>> undone(const std::vector<std::string>& previous) const = 0;

private:
    void apply(bool redoing);

    std::vector<std::string> tags_;
    RecordedKeywords items_;
    std::string eventAction_;
};

}  // namespace plimo
