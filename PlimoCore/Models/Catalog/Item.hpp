// One placement inside a kit version: an item puts an asset, a heading or an inline
// note into a section of the version, at a display order, with a display size, a
// display style and a background colour. Several items may place the same asset;
// headings and inline notes carry their text in the item (`content`).
//
// Only items of the shared draft (version 0) are edited by the user. An item made
// here has an upper-case UUID as id, hasUpdates true and no lastSync until the
// service answers. Trash state moves "active" -> "trashed" -> back, or to "deleted",
// which is final for local changes and reaches the service with the next push; an
// item leaves the store outright only when it was recovered from a sync error.
//
// The members are defined by concern: the entity and its lifecycle in Item.cpp, the
// service record and push payload in ItemJSON.cpp, text items and editing in
// ItemText.cpp, fetches and the local search in ItemQueries.cpp (the look-up by
// plug-in identifier beside the asset look-ups in AssetQueries.cpp), display-order
// slots in ItemOrder.cpp, the background in ItemBackground.cpp.
//
// Lives on its context's queue, like every managed object; the editing text and the
// cached display text are per-object state kept there too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Store/FetchRequest.hpp"
#include "Platform/Store/Predicate.hpp"
#include "PlimoCore/Errors/SyncError.hpp"
#include "PlimoCore/Models/Catalog/ItemBackground.hpp"
#include "PlimoCore/Models/Catalog/ItemType.hpp"
#include "PlimoCore/Models/General/LifecycleStatus.hpp"
#include "PlimoCore/Models/General/PMObject.hpp"
#include "PlimoCore/Models/General/UpdateRules.hpp"
#include "PlimoCore/Models/General/WebAccessible.hpp"
#include "PlimoCore/Utilities/StyledText.hpp"

namespace plimo {

class Asset;
class KitVersion;
class ObjectContext;
class Section;
struct ItemRecord;

class Item : public PMObject, public CatalogType<Item>, public WebAccessible {
public:
    static constexpr std::string_view entityName = "Item";
    // Content of a new heading or inline note made without text.
    static constexpr std::string_view headingDefault = "Heading";
    static constexpr std::string_view inlineNoteDefault = "Add a note...";

    // --- Stored values

    std::string id() const { return string("id"); }
    void setID(std::string_view id) { setValue("id", id); }
    std::string kitID() const { return string("kitID"); }
    void setKitID(std::string_view id) { setValue("kitID", id); }
    // 0 for the shared draft.
    std::int64_t versionNumber() const { return integer("versionNumber"); }
    void setVersionNumber(std::int64_t number) { setValue("versionNumber", number); }
    std::optional<std::string> sectionID() const { return optionalString("sectionID"); }
    void setSectionID(const std::optional<std::string>& id) { setOptional("sectionID", id); }
    std::optional<std::string> assetID() const { return optionalString("assetID"); }
    void setAssetID(const std::optional<std::string>& id) { setOptional("assetID", id); }
    // The trash state word; see trashStatus().
    std::string status() const { return string("status"); }
    void setStatus(std::string_view status) { setValue("status", status); }
    std::optional<std::string> createdBy() const { return optionalString("createdBy"); }
    void setCreatedBy(const std::optional<std::string>& id) { setOptional("createdBy", id); }
    std::optional<Date> createdAt() const { return dateValue("createdAt"); }
    void setCreatedAt(Date date) { setValue("createdAt", date); }
    // When server data was last applied; none for an item never synced.
    std::optional<Date> lastSync() const { return dateValue("lastSync"); }
    void setLastSync(std::optional<Date> date) { setValue("lastSync", date ? Value(*date) : Value()); }
    // The service's error number of the item's last refused push; 0 for none.
    std::int64_t syncError() const { return integer("syncError"); }
    void setSyncError(std::int64_t number) { setValue("syncError", number); }
    // The raw word of the item's ItemType; see itemType().
    std::string type() const { return string("type"); }
    // Stores `type`; a different one drops the display text built for the old one
    // (a note's text is Markdown, a heading's is set larger and has its own placeholder).
    void setType(std::string_view type);
    std::optional<Date> favoritedAt() const { return dateValue("favoritedAt"); }
    // Place in the section, ascending; only compared, never required to be unique.
    double displayOrder() const { return real("displayOrder"); }
    void setDisplayOrder(double order) { setValue("displayOrder", order); }
    // The display size and style chosen in the application; opaque here.
    std::int64_t displaySize() const { return integer("displaySize"); }
    void setDisplaySize(std::int64_t size) { setValue("displaySize", size); }
    std::optional<std::string> displayStyle() const { return optionalString("displayStyle"); }
    void setDisplayStyle(const std::optional<std::string>& style) { setOptional("displayStyle", style); }
    std::optional<std::string> backgroundColor() const { return optionalString("backgroundColor"); }
    void setBackgroundColor(const std::optional<std::string>& color) { setOptional("backgroundColor", color); }
    // The text of a heading or an inline note (Markdown source for a note).
    std::optional<std::string> content() const { return optionalString("content"); }
    // Stores `text`; a different text drops the display text built from the old one,
    // whoever changes it (the service, a paste, a commit).
    void setContent(const std::optional<std::string>& text);
    std::optional<Date> lastUsed() const { return dateValue("lastUsed"); }

    std::shared_ptr<KitVersion> version() const;
    std::shared_ptr<Section> section() const;
    std::shared_ptr<Asset> asset() const;
    // Each requires: the object is in this item's context (or nullptr).
    void setVersion(const std::shared_ptr<KitVersion>& version);
    void setSection(const std::shared_ptr<Section>& section);
    void setAsset(const std::shared_ptr<Asset>& asset);

    // --- Derived values

    // `type` parsed; unknown when it is no ItemType word. Setting unknown leaves
    // `type` as it is.
    ItemType itemType() const;
    void setItemType(ItemType type);
    // `status` parsed; active when it is no TrashStatus word (the service may send others).
    TrashStatus trashStatus() const;
    void setTrashStatus(TrashStatus status) { setStatus(rawValue(status)); }
    // syncError as a code; unknown for a number that is no code. Setting stores the
    // code's number without marking the item changed.
    SyncError::Code syncErrorCode() const;
    void setSyncErrorCode(SyncError::Code code);
    // Whether the user may edit the item: in the draft of a kit that grants "edit_content".
    bool canEdit() const;
    // What to paint behind the item, from backgroundColor (see ItemBackground).
    ItemBackground background() const;
    // Whether the user may choose the background: only behind image and Sketch
    // assets (not colours, text styles, unknown types, or items without an asset).
    bool canCustomizeBackgroundColor() const;
    // Never synced.
    bool isNew() const { return !lastSync(); }
    // Whether the item's container has been synced: its section, or without one its version.
    bool isContainerSynced() const;
    // Whether a sync error marks the item as recovered: its own, or its asset's.
    bool isRecovered() const;
    // The asset's name, else the stored content, else "". Setting names the asset;
    // an item without an asset ignores it.
    std::string name() const;
    void setName(std::string_view name);
    // The item's page: the web base, "a", the id and the asset's share token when it
    // has one. Requires: an installed Config.
    std::string webURL() const override;
    // The asset when its file may be replaced by another file, else nullptr.
    std::shared_ptr<Asset> replaceableAsset() const;

    // Display order: by the section's displayOrder (0 without a section), then the
    // item's own. A strict weak order: a missing or NaN order counts as 0.
    friend bool operator<(const Item& a, const Item& b);

    // --- Lifecycle (all mark the item changed when they change it; nothing saves)

    // Moves an active draft item to the trash; an asset item lowers its version's
    // asset count and size. False for a released version's item or a deleted one;
    // true for one already in the trash (unchanged).
    bool moveToTrash();
    // Marks the item deleted. An active asset item lowers its asset's item count,
    // its section's and version's asset counts (each once) and its version's size. A
    // recovered item is removed from its context instead. Always true.
    bool deletePermanently();
    // Brings a trashed item back (out of a deleted section); an asset item raises its
    // version's asset count and size. An active item stays as it is. Throws
    // std::system_error(InternalError::unknown) for a deleted item, which is left unchanged.
    void restore();
    // A new active draft item copying this one's content, asset and display values,
    // in `section` (with its kit and version), or without one beside this item. No
    // counter changes: the caller places it. Nullptr when neither lives in a context.
    // Requires: `section` is in this item's context.
    std::shared_ptr<Item> duplicate(const std::shared_ptr<Section>& section = nullptr) const;
    // Records that the user used the item now (copy, drag).
    void trackUsage();

    // --- Fetches (ItemQueries.cpp). Without a context: the current session's for the
    // calling thread, none without a session.

    // The items matching `predicate` (none: all), in `sort` order, at most `limit` (0
    // or less: no limit). Empty after a failed fetch (logged "Fetch err: ...").
    static std::vector<std::shared_ptr<Item>> query(const std::optional<Predicate>& predicate,
                                                    const std::vector<SortDescriptor>& sort = {}, int limit = 0,
                                                    ObjectContext* moc = nullptr);
    static std::shared_ptr<Item> fetch(const std::string& id, std::int64_t version, ObjectContext* moc = nullptr);
    static std::shared_ptr<Item> fetch(const Predicate& where, ObjectContext* moc = nullptr);
    static std::shared_ptr<Item> fetch(const ObjectID& objectID, ObjectContext* in = nullptr);
    // The active item of `version` whose asset carries the plug-in identifier
    // `externalID` (its "external_id" meta entry), or nullptr.
    static std::shared_ptr<Item> fetch(const KitVersion& in, const std::string& externalID);
    // The kit id of the version of the first item with `itemID`, in the current context.
    static std::optional<std::string> kitIDFor(const std::string& itemID);
    // "displayOrder" ascending, then "createdAt" descending.
    static const std::vector<SortDescriptor>& defaultSortDescriptors();

    // The in-kit search: the active items of `version` that match `text`, or none for
    // a blank text. Groups separated by "," are alternatives; the words of a group
    // (separated by spaces) must all match the asset's name, tags or a colour name,
    // ignoring case; "-word" excludes names and tags holding it; "type:png" (or
    // "kind:") and "orientation:portrait|vertical|landscape|horizontal|square" filter
    // every group. Words reach the store only as values, never as patterns.
    static std::optional<Predicate> searchPredicate(const KitVersion& version, std::string_view text);
    // The text part of the search, for a trimmed text.
    static Predicate textMatchPredicate(std::string_view text);
    // The predicate of a `key:value` filter word, or none when `word` is no filter.
    static std::optional<Predicate> filterPredicate(std::string_view word);

    // --- Service records (ItemJSON.cpp)

    // Finds the item of a service record (by "uuid" and "version") and applies the
    // record to it, or makes it when the record names a live item ("type" and
    // "status" texts, the status not "deleted") of a kit version in the store. The
    // context is `moc` or the current one. Returns the item, or nullptr when the
    // record was refused (nothing changes then); a missing kit or version and an
    // identifier that is no plain name are logged.
    static std::shared_ptr<Item> insertOrUpdate(const nlohmann::json& record, ObjectContext* moc, bool force);
    // Applies a service record: its own fields when it wins over local changes (the
    // general update rule; `force` makes it win), the nested "asset" always. A
    // record that decodeItemRecord() refuses is logged and changes nothing.
    void update(const nlohmann::json& record, bool force);
    // The same for a decoded record.
    void applyRecord(const ItemRecord& record, bool force);
    // What the push sends for the item, and what an asset's upload names as its item.
    nlohmann::json pushPayload() const;

    // --- Text items (ItemText.cpp)

    // A new inline note of the draft `version`, in no section, holding `text` trimmed
    // (inlineNoteDefault when that is blank). Throws std::system_error(InternalError::unknown)
    // when the version is in no context, SyncErrorException(permissionDenied) for a
    // released version; nothing is inserted then.
    static std::shared_ptr<Item> createTextItem(const std::optional<std::string>& text, KitVersion& version);
    // A new heading / inline note in `section`, before `before` or at the end. Its
    // neighbours are renumbered first (which stays when the creation then throws as
    // createTextItem() does).
    static std::shared_ptr<Item> heading(const std::optional<std::string>& text, Section& section,
                                         const std::shared_ptr<Item>& before = nullptr);
    static std::shared_ptr<Item> inlineNote(const std::optional<std::string>& text, Section& section,
                                            const std::shared_ptr<Item>& before = nullptr);

    // The font of the item's text: the bold UI font at 24 points for a heading, the UI
    // font at 13 points otherwise.
    StyledText::Font defaultContentFont() const;
    // That font, the dark text colour and textParagraphStyle().
    StyledText::Attributes textAttributes() const;
    // Word wrapping, everything else default; shared by all items.
    static const StyledText::ParagraphStyle& textParagraphStyle();
    // The display text, built once and kept until the text being edited or the
    // content changes, or the object turns into a fault: the text being edited, else
    // the trimmed content, else a placeholder ("Header" for a heading, "Add text
    // here..." otherwise). An inline note's text is read as Markdown (lists, rules,
    // bold, labelled links) with its web and mail links marked; other items' text is
    // plain.
    const StyledText& attributedString();
    // The same text unformatted (a note's Markdown source), never kept.
    StyledText rawAttributedString() const;
    // The text being edited, else the trimmed content, else none.
    std::optional<std::string> currentContent() const;
    // Holds `text` as the text being edited without touching the store (none ends
    // editing without storing anything); drops the display text.
    void setEditingContent(std::optional<std::string> text);
    // Ends editing and stores the typed text, trimmed (a heading's runs of white space
    // as single spaces), marking the item changed when it differs. Blank text moves the
    // item to the trash instead. True when what is stored differs from what was typed,
    // so the caller must show the text again.
    bool commitEditingContent();

    // --- Display-order slots (ItemOrder.cpp)

    // Where `count` new items go in a section: the first gets `first`, each next one
    // the previous order plus `step` (10 or 1). next() hands the orders out in turn,
    // remembering the last one in `current`.
    struct Slots {
        Slots() = default;
        Slots(std::int64_t first, std::int64_t step) : first(first), step(step) {}

        std::int64_t first = 0;
        std::int64_t step = 10;
        std::optional<std::int64_t> current;

        // `first` the first time, then `current` plus `step`; stored in `current`.
        std::int64_t next();

        bool operator==(const Slots&) const = default;
    };
    // Finds room for `count` items (at least 1) in `section`, immediately before
    // `around`, or at the end without it. `moving` are items being moved there, which
    // never count as neighbours. Makes room where the numbers are too tight by moving
    // `around` or its nearest active neighbours, always on the shorter side, marking
    // each moved item changed. Nothing is saved.
    // Requires: `around`, when given, is in `section`.
    static Slots renumberNeighbours(Section& section, std::size_t count,
                                    const std::vector<std::shared_ptr<Item>>& moving,
                                    const std::shared_ptr<Item>& around);

protected:
    void willTurnIntoFault() override;

private:
    void setOptional(std::string_view key, const std::optional<std::string>& value) {
        setValue(key, value ? Value(*value) : Value());
    }
    // The steps of update(): the item's own fields, once the update rule lets them
    // in; the nested asset, which reads its record itself (with force false).
    void applyFields(const ItemRecord& record);
    void applyAsset(const ItemRecord& record);
    // The text shown: the text being edited, else the trimmed content, else the placeholder.
    std::string displayText() const;
    // A text item of `version` (createTextItem's work for both kinds).
    static std::shared_ptr<Item> makeTextItem(const std::optional<std::string>& text, KitVersion& version);
    static std::shared_ptr<Item> placeTextItem(const std::optional<std::string>& text, Section& section,
                                               const std::shared_ptr<Item>& before, ItemType type);

    // The text being edited and the formatted text shown, which few items ever have:
    // made at the first use, so that the many others carry one empty pointer.
    struct TextState {
        std::optional<StyledText> attributedString;
        std::optional<std::string> editingContent;
    };
    TextState& textState();

    std::unique_ptr<TextState> text_;
};

}  // namespace plimo
