// One stored design asset (an image or vector file, a PDF, a Sketch layer, symbol or
// style, a colour or a text style), shared by the items that place it in the
// sections of kit versions. It holds what those placements share: name, notes,
// tags, type, size, the identity and hash of its file, its colours and its meta
// entries. Stored as entity "Asset" and synced with the cloud service.
//
// The members are defined by concern: the entity and its meta entries in
// Asset.cpp, the file on disk in AssetFileHandling.cpp, the installed font in
// AssetFontInstallation.cpp, the display properties in AssetDisplay.cpp, the
// service's record and the upload description in AssetJSON.cpp, fetches, import
// look-ups and placements in AssetQueries.cpp, new assets in AssetCreation.cpp,
// replacement and copies in AssetReplacement.cpp.
//
// The object keeps two caches, its meta entries by key and its decoded style
// attributes; both are dropped when the object turns into a fault and rebuilt on
// next use. Nothing here marks the asset changed unless its comment says so: edits
// that must reach the server call markModified().
//
// Lives on its context's queue (the main queue for the session's main context, the
// background context's queue otherwise); so do its caches, which need no lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "PlimoCore/Colors/ColorValue.hpp"
#include "PlimoCore/Errors/Result.hpp"
#include "PlimoCore/Errors/SyncError.hpp"
#include "PlimoCore/Models/Catalog/AssetMeta.hpp"
#include "PlimoCore/Models/Catalog/CutSource.hpp"
#include "PlimoCore/Models/Content/FontDescription.hpp"
#include "PlimoCore/Models/Content/StyleAttributes.hpp"
#include "PlimoCore/Models/Content/TextStyle.hpp"
#include "PlimoCore/Models/General/AssetType.hpp"
#include "PlimoCore/Models/General/ContentType.hpp"
#include "PlimoCore/Models/General/FileCutType.hpp"
#include "PlimoCore/Models/General/PMObject.hpp"
#include "PlimoCore/Models/General/UpdateRules.hpp"
#include "PlimoCore/Utilities/Geometry.hpp"
#include "PlimoCore/Utilities/StyledText.hpp"

namespace plimo {

class AssetSource;
class Color;
class FileFlushBatch;
class FontSource;
class ImportItem;
class InsertMark;
class Item;
struct AssetRecord;
class KitVersion;
class Scope;

class Asset : public PMObject, public Updatable<Asset> {
public:
    static constexpr std::string_view entityName = "Asset";

    // --- Attributes. `id` and `scopeID` are set at insertion and never change.

    std::string id() const { return string("id"); }
    void setID(std::string_view id) { setValue("id", id); }
    std::string scopeID() const { return string("scopeID"); }  // the space's id
    void setScopeID(std::string_view id) { setValue("scopeID", id); }
    std::optional<std::string> sourceID() const { return optionalString("sourceID"); }
    void setSourceID(const std::optional<std::string>& id) { setOptional("sourceID", id); }
    std::string name() const { return string("name"); }
    void setName(std::string_view name) { setValue("name", name); }
    std::optional<std::string> notes() const { return optionalString("notes"); }
    void setNotes(const std::optional<std::string>& notes) { setOptional("notes", notes); }
    // The tags joined by commas; keywordArray() splits them.
    std::optional<std::string> keywords() const { return optionalString("keywords"); }
    void setKeywords(const std::optional<std::string>& keywords) { setOptional("keywords", keywords); }
    // The raw value of the asset's AssetType ("PNG", "COLOR"); see assetType().
    std::string type() const { return string("type"); }
    void setType(std::string_view type) { setValue("type", type); }
    // The file is in the asset directory (or the asset has none).
    bool isDownloaded() const { return boolean("isDownloaded"); }
    void setIsDownloaded(bool value) { setValue("isDownloaded", value); }
    // The content's size, kept at 32-bit precision.
    float width() const { return static_cast<float>(real("width")); }
    void setWidth(float width) { setValue("width", width); }
    float height() const { return static_cast<float>(real("height")); }
    void setHeight(float height) { setValue("height", height); }
    std::int64_t fileSize() const { return integer("fileSize"); }  // bytes
    void setFileSize(std::int64_t bytes) { setValue("fileSize", bytes); }
    // The service's identifier of the file; see fileKey().
    std::optional<std::string> fileID() const { return optionalString("fileID"); }
    // Stores the identifier and nothing else; updateFileID() also moves the file.
    void setFileID(const std::optional<std::string>& id) { setOptional("fileID", id); }
    // The content hash of the file (of a colour asset: its colour's hash); "" until known.
    std::string fileHash() const { return string("fileHash"); }
    void setFileHash(std::string_view hash) { setValue("fileHash", hash); }
    std::optional<std::string> createdBy() const { return optionalString("createdBy"); }
    void setCreatedBy(const std::optional<std::string>& id) { setOptional("createdBy", id); }
    // The share token, the last path component of an item's web link.
    std::optional<std::string> accessToken() const { return optionalString("accessToken"); }
    void setAccessToken(const std::optional<std::string>& token) { setOptional("accessToken", token); }
    std::optional<Date> createdAt() const { return dateValue("createdAt"); }
    void setCreatedAt(Date date) { setValue("createdAt", date); }
    std::optional<Date> fileUpdatedAt() const { return dateValue("fileUpdatedAt"); }
    void setFileUpdatedAt(std::optional<Date> date) { setValue("fileUpdatedAt", date ? Value(*date) : Value()); }
    // The file was made or replaced here and not yet sent.
    bool isFileNew() const { return boolean("isFileNew"); }
    void setIsFileNew(bool value) { setValue("isFileNew", value); }
    std::optional<Date> lastSync() const { return dateValue("lastSync"); }
    void setLastSync(std::optional<Date> date) { setValue("lastSync", date ? Value(*date) : Value()); }
    // How many items use the asset, as the service counts them; none until known.
    std::optional<std::int64_t> globalItemCount() const { return optionalInteger("globalItemCount"); }
    void setGlobalItemCount(std::optional<std::int64_t> count) {
        setValue("globalItemCount", count ? Value(*count) : Value());
    }
    // The service's error number of the last failed sync; 0 for none.
    std::int64_t syncError() const { return integer("syncError"); }
    // A refusal is recorded: any number but 0, also one that names no code.
    bool isRecovered() const { return syncError() != 0; }

    std::vector<std::shared_ptr<Color>> colors() const;
    std::vector<std::shared_ptr<AssetMeta>> metaValues() const { return objects<AssetMeta>("metaValues"); }
    // The items that place the asset.
    std::vector<std::shared_ptr<ManagedObject>> items() const { return objects("items"); }

    // syncError as a code: 0 or none is `none`, a number that is no code `unknown`.
    // The setter stores the code's number and does not mark the asset changed.
    SyncError::Code syncErrorCode() const;
    void setSyncErrorCode(SyncError::Code code);

    // The standard description of the object, then one line per meta entry
    // ("key : value", "nil" for none) and one per colour. Leaves out the share token.
    std::string debugDescription() const;

    // --- Meta entries. None of these marks the asset changed.

    // The entries by key (looked up by any text, without a copy of it).
    using MetaEntries = std::map<std::string, std::shared_ptr<AssetMeta>, std::less<>>;
    // The entries by key, from the cache (filled from metaValues on first use; of two
    // entries with one key the later in set order stays).
    const MetaEntries& meta() const;
    // The value under `key` as an untyped value; null when there is no entry.
    nlohmann::json metaValue(AssetMeta::Key key) const;
    nlohmann::json metaValue(std::string_view key) const;
    // The value under `key` when it is text, read without an untyped value between;
    // none otherwise.
    std::optional<std::string> metaText(AssetMeta::Key key) const;
    // Forgets the cached entries (after their keys were changed directly); the next
    // lookup rebuilds them from metaValues.
    void resetMetaCache();
    // Stores `value` under `key`: in the entry of the key, else in a new one; a null
    // value deletes the entry. Keeps the cache in step.
    void setMetaValue(const nlohmann::json& value, std::string_view key);
    void setMetaValue(const nlohmann::json& value, AssetMeta::Key key) { setMetaValue(value, rawValue(key)); }
    // Merges `meta` into the entries key by key, as setMetaValue does; entries of
    // other keys stay. Without a context, keys without a cached entry are dropped.
    void setMeta(const nlohmann::json::object_t& meta);
    // Makes the entries equal to `meta`: its keys are written as setMeta does, and the
    // entries of keys it does not name (or names with null) are deleted.
    void updateMeta(const nlohmann::json::object_t& meta);

    // --- Content of text styles and design-tool styles, read from the meta entries.

    // The style attributes of "sketch_style_attributes", decoded once and kept until
    // the entry is written through this asset or the object turns into a fault; none
    // (and tried again next time) while there is no such dictionary.
    const std::optional<StyleAttributes>& sketchStyleAttributes() const;
    // The text style of "text_style" / the font of "font"; none unless a dictionary reads.
    std::optional<TextStyle> textStyle() const;
    std::optional<FontDescription> fontDescription() const;
    // Gives a text-style asset ("TEXT_STYLE") without a "text_style" entry an empty
    // one and marks the asset changed; otherwise does nothing.
    void addTextStyle();
    // The asset's font at `size` (else its text style's size, else 13 points): the
    // installed face named by the font description, else the face in the asset's
    // file, else the system font. Clears isDownloaded when the file was needed and
    // is missing.
    StyledText::Font font(std::optional<double> size = std::nullopt);
    // The preview of a text-style asset (none for other types): `text` in its text
    // style, or, without one, its font's display name or previewText() in its font.
    // Clears isDownloaded as font() does.
    std::optional<StyledText> fontPreview(std::string_view text);
    // The text of previews without text style or font; settable by the application.
    static std::string previewText();
    static void setPreviewText(std::string text);

    // --- The font of a text style installed for the user (AssetFontInstallation.cpp).

    // Installs the asset's font file (see installFontFile): only for a downloaded
    // text style ("TEXT_STYLE") with a font description; otherwise fails with
    // SyncError unknown and touches nothing. Callers read fontDescription()'s
    // isInstalled() and installedByPlimo() afterwards.
    [[nodiscard]] Result<void> installFont() const;
    // Removes the font file installed for the asset's font description (see
    // uninstallFontFile), whatever the asset's type or download state; fails
    // without a font description.
    [[nodiscard]] Result<void> uninstallFont() const;

    // --- The file on disk (AssetFileHandling.cpp).

    // fileID, else id. Names the stored file, its cached renderings and transfers.
    std::string fileKey() const;
    // The kind of the asset's content: from its type, and for a text style from its
    // font description's file extension (styleOnly without a readable one).
    ContentType contentType() const;
    // Where the stored file lies: the asset directory of the current configuration
    // and the file key, a full stop and the content type's extension. None when the
    // file key is not a safe file name (see isSafeFileKey), and when the asset
    // directory cannot be created.
    std::optional<std::filesystem::path> fileURL() const;
    // Whether the asset has a file at all (not colours; text styles only with a
    // readable font description), one that can be downloaded (also not unknown
    // types), and one that may be replaced by another file (image types and text
    // styles).
    bool hasFile() const;
    bool hasDownloadableContent() const;
    bool isFileReplacable() const;

    // The stored file's name alone ("abc.png"), the key of the image store's
    // `originals`; none when fileURL() has none.
    std::optional<std::string> filePath() const;
    // Where the asset's thumbnail data lies: the image store's thumbnail folder and
    // the file key. None for a file key that is not a safe file name.
    std::optional<std::filesystem::path> previewURL() const;
    // Whether the asset may serve as a kit's cover: image types and Sketch types.
    bool isKitCoverCandidate() const;
    // The name of the notifications about this file's download ("file_" + file key).
    std::string fileNotificationName() const;
    // The stored file's bytes, through the image store's `originals`; none when
    // there is no such file or it cannot be read.
    std::optional<std::vector<std::uint8_t>> data() const;
    // Brings isDownloaded in line with the disk: whether the stored file exists, or
    // true for assets without a file. Logs (verbose) when the flag changes. Returns
    // the new value.
    bool refreshDownloadState();

    // Where the temporary copy of `cut` lies: the content directory's "temp"
    // folder, a folder named by the asset's id, and the default export name with
    // the cut's extension (an extension naming an asset type, as in "Logo.svg", is
    // replaced; any other, as in "Logo.final", stays). None unless downloaded, and
    // when the id is not a safe file name. Creates nothing.
    std::optional<std::filesystem::path> tempFileURL(FileCutType cut) const;
    // Where the bytes of `cut` come from: the stored file itself, an entry of the
    // stored Sketch archive, or bytes made by data(cut). None for colours and
    // unknown types.
    std::optional<CutSource> cutSource(FileCutType cut);
    // Makes the temporary copy of `cut` at `destination` (as given by tempFileURL).
    // A copy already there is kept, its access time renewed, when it is newer than
    // the stored file; otherwise it is written anew. Does nothing (and throws
    // nothing) when the asset is not downloaded. Throws std::filesystem_error for
    // file failures, ZipArchiveErrorException for an unreadable archive entry, and
    // std::system_error(InternalError::fileWriteError) when the asset cannot
    // produce the cut. A failure leaves whatever was at `destination`.
    void writeTempFile(FileCutType cut, const std::filesystem::path& destination);
    // Writes `cut` to `destination`, chosen by the user: always anew, replacing a
    // file there in one step, never touching anything else in its folder. Throws
    // as writeTempFile(), and std::system_error(InternalError::localAssetFileRemoved)
    // when the asset is not downloaded.
    void exportFile(FileCutType cut, const std::filesystem::path& destination);
    // The bytes of `entry` in the stored Sketch archive; none, logged, when they
    // cannot be read. A missing archive also clears isDownloaded and saves the asset,
    // so that the next download fetches the file again. Requires: on the queue of
    // the asset's context.
    std::optional<std::vector<std::uint8_t>> extractBundleContents(const std::string& entry);

    // Drops the asset's converted renderings, thumbnail data, previews, memory
    // thumbnails and temporary copies; the stored file stays. Failures are ignored.
    void clearCaches();
    // Removes the asset's folder of temporary copies; nothing when its id is not a
    // safe file name. Failures are ignored.
    void removeTempFiles();
    // When the asset is downloaded and has downloadable content: clears the caches,
    // moves the stored file to the user's Trash (deleted, and logged, when no Trash
    // takes it; a failure is ignored) and clears isDownloaded.
    void removeFile();
    // removeFile(), unless the asset has no context or another asset of its context
    // uses the same stored name (its fileID, or its id while it has none). A count
    // that fails counts as shared: the file stays (logged).
    void removeFileIfOnlyReference();
    // Sets fileID to `newFileID` and brings the stored file along: moved to the new
    // name, or copied when another asset still uses the old name; a file that already
    // stands at the new name is kept, and the old one then goes only when nothing else
    // uses it. Failed file operations are logged and leave the files as they were.
    // An identifier that is not a safe file name is refused (logged), fileID unchanged.
    void updateFileID(const std::string& newFileID);

    // --- Making assets (AssetCreation.cpp).

    // A new asset in `version`'s context made from `item`: its file stored first in
    // the asset directory under the new id (a bundle's archive as "<id>.zip"; a
    // copy of a file source, which stays where it is), or a Color for a colour; then
    // the asset with the item's fields, meta entries and the stamp of markCreated().
    // A bundle's archive digest becomes `item`'s fileHash. Nothing is saved.
    // Throws std::system_error: InternalError::unknown for a version in no context,
    // invalidFile for content of no asset type, fileTooBig for a bundle above
    // Config::kMaxFileSize (logged); or the error of storing the file. Nothing is
    // inserted then. With `flushLater` a copied or written file is left for that
    // batch to flush, which its caller does before the save that stores the asset
    // (a bundle's archive is flushed at once all the same).
    // Requires: on the queue of `version`'s context.
    static std::shared_ptr<Asset> create(ImportItem& item, KitVersion& version, FileFlushBatch* flushLater = nullptr);
    // A new asset item of `version` placing this asset, made here now and left
    // outside any section for the caller to place. Throws
    // std::system_error(InternalError::unknown) for a version in no context.
    std::shared_ptr<Item> createItem(KitVersion& version);
    // Stamps the asset as new here: created, changed and its file changed now on
    // the service's clock by the signed-in account, downloaded, never synced; a
    // file to upload when it has downloadable content, otherwise a change to push.
    void markCreated();

    using ItemsCompletion = std::function<void(Result<std::vector<std::shared_ptr<Item>>>)>;
    // Asks the service to make one asset per source in the section `mark` names (a
    // kit mark makes one new section at the end of the version, kept only when the
    // service answers), applies the items it answers on the current session's
    // background context, places them at the mark, saves and pushes. `completion`
    // runs on the main thread with the new items of the main context, in the
    // answer's order (entries the service refused are left out), or with the
    // error: unknown "An error occured" without a session, for a mark that cannot be
    // resolved or an answer of another shape, or when the session is no longer the
    // current one when the answer arrives (nothing is written then); unauthorized
    // without an access token; the service's error. Without a current session at
    // the call it runs at once on the calling thread. Any thread.
    static void createFromSource(const std::vector<std::shared_ptr<const AssetSource>>& sources, const InsertMark& mark,
                                 ItemsCompletion completion);

    // --- Replacing and copying (AssetReplacement.cpp).

    // Puts the content of `item` in place of the asset's file or colour. A file
    // (bytes, a file source read whole, a bundle's archive) is stored under a new
    // file id first; only then does the asset take that id and the item's fields
    // (applyReplacement()), and its earlier file goes once that change is saved,
    // unless another asset uses it. A colour updates the asset's Color (made when
    // missing) and touches no file. Nothing is saved.
    // Throws std::system_error(InternalError): invalidFile without a context, for
    // content of no asset type, an unreadable file source (logged), or a colour for
    // an asset that is no colour; fileTooBig above Config::kMaxFileSize (logged); or
    // the error of storing the file. A failure leaves the asset and its file as they
    // were and no new file behind. Requires: on the queue of the asset's context.
    void replaceFile(ImportItem& item);
    // Takes back what the context holds unsaved for the asset, once a save of it
    // failed: a new asset goes with the file written for it; a stored one takes its
    // stored values again (refreshed without merge), and the file an unsaved
    // replacement wrote goes while the stored file stays the asset's.
    // Requires: on the queue of the asset's context.
    void discardChanges();
    // The bytes step of replaceFile(): `data` of `item`, for an asset of `type`.
    void replace(std::span<const std::uint8_t> data, const ImportItem& item, AssetType type);
    // The closing step of every replacement: the item's meta entries, `type`, no sync
    // error, the item's dimensions and hash, downloaded, a new file changed now; then,
    // with downloadable content, the file marked new and its upload queued for the
    // asset's original item (when it has an item and a session), else (a colour) no
    // new file and the asset marked changed for the next push; last the usage event
    // "Replaced File".
    void applyReplacement(const ImportItem& item, AssetType type);

    using AssetCompletion = std::function<void(Result<std::shared_ptr<Asset>>)>;
    // Asks the service to give this text style the font of `font` (PUT
    // "/v4/assets/<id>" with the upload description, its meta overlaid by the
    // font's), then applies the answered asset to the main context's copy, saves it
    // and queues the download of its new file. `completion` runs on the main thread
    // with that copy, or with the error: unauthorized without an access token, the
    // service's error, unknown "An error occured" for an answer without an asset or
    // when the asset's session is no longer the current one (nothing is written
    // then). Requires: on the queue of the asset's context.
    void replaceFont(const FontSource& font, AssetCompletion completion);

    // An independent copy of the asset for `space`, in the same context: a new id,
    // the content fields, colours and meta entries (a colour's "external_id" left
    // out), the stamp of markCreated(), and a copy of the file under the new id. Not
    // placed by any item; nothing is saved.
    // Throws std::system_error(InternalError): unknown without a context;
    // fileWriteError when the source's file is missing (logged) or cannot be copied.
    // Nothing is inserted then. Requires: on the queue of the asset's context.
    std::shared_ptr<Asset> duplicate(const Scope& space);

    // --- File cuts (AssetFileCuts.cpp).

    // The cuts the asset offers, in the order shown: its own format first for image
    // types; for Sketch types PNG, JPG and the archive's embedded cuts, sorted by
    // cut order (repeats kept); none for colours, text styles and unknown types.
    std::vector<FileCutType> availableCuts() const;
    // The pasteboard types a writer declares for the asset (see PasteboardType).
    std::vector<std::string_view> pasteboardTypes() const;
    // The base name of exported copies, made one safe file name: a text style's
    // font name, else the trimmed asset name ("/" replaced by "_"), else "PlimoAsset".
    std::string defaultExportName() const;
    // The bytes of `cut`: the stored file, an entry of the stored Sketch archive, the
    // image store's converted renderings, a re-encoding (JPEG or PNG), or a colour's
    // 100 x 100 point swatch PDF. None when not downloaded or when the asset cannot
    // produce the cut. Requires: on the queue of the asset's context.
    std::optional<std::vector<std::uint8_t>> data(FileCutType cut);

    // --- Display properties (AssetDisplay.cpp); all computed on each call.

    // The file size as a byte-count text ("Zero KB", "12 KB", "1.5 MB").
    std::string storageUsage() const;
    Size dimensions() const { return {width(), height()}; }
    // "640x480" (whole numbers, fractions dropped); "" for colours.
    std::string dimensionDescription() const;
    // The type read from `type`; unknown when it is not a known raw value.
    AssetType assetType() const;
    // "PNG (640x480)", "Color", "Text Style" or "Font", "Layer Style", "Unknown".
    std::string typeAndSize() const;
    // The tags: `keywords` trimmed and split at ","; the parts untrimmed, empty ones kept.
    std::vector<std::string> keywordArray() const;
    // Stores the tags that are not blank (each as given), without repeats ignoring
    // case, joined by ","; marks the asset changed.
    void setKeywordArray(const std::vector<std::string>& tags);
    // Applies a Sketch layer path ("Icons/Arrows/Left"): the pieces before the last
    // become tags; when the asset had a path before, its pieces leave the tags and
    // the asset is renamed to the new last piece ("" without one). The path is kept,
    // untrimmed, as the meta entry "sketch_pathname" (removed for none). Returns the
    // last piece of the path trimmed of blanks and "/" (empty pieces dropped), or none.
    std::optional<std::string> applySketchPathName(const std::optional<std::string>& path);
    // Whether the preview fills its frame: colours do; elongated assets (the shorter
    // side at most half the longer) do not; otherwise JPG and GIF do.
    bool cover() const;
    // The rectangle in which content of `contentSize` is drawn inside `bounds`: the
    // whole bounds when covering content at least as large; otherwise the content at
    // its own size when it fits inside the bounds less `inset` on each side, else
    // fitted into them with its aspect ratio; centred on the bounds, the origin
    // rounded and the size rounded down. Content of 0 x 0 gives the bounds.
    static Rect displayRect(const Size& contentSize, const Rect& bounds, double inset, bool cover);
    // displayRect of the asset's dimensions with inset 8 and `cover` / with `inset`
    // and no cover. An asset of unknown type is drawn as 200 x 200 content with
    // inset 16 and no cover, whatever is asked.
    Rect displayRect(const Rect& bounds, bool cover) const;
    Rect displayRectWithInset(const Rect& bounds, double inset) const;
    Rect displayRectInBounds(const Rect& bounds) const { return displayRect(bounds, cover()); }
    // One of the asset's colours (the sets have no order), or nullptr.
    std::shared_ptr<Color> primaryColor() const;

    // --- The service's record and the upload description (AssetJSON.cpp).

    // Finds the asset of a service record by its "uuid" (in `moc` or the current
    // context) and applies the record without force, or makes the asset from a record
    // with a "space_id" and applies it with force; `force` itself is not used. Returns
    // the asset, or nullptr when the record was refused: no "uuid", a "type" that is
    // no text, an identifier ("uuid", "file_id", "space_id") that is not a safe file
    // key, or a new asset without a space. The refusals but the first are logged.
    static std::shared_ptr<Asset> insertOrUpdate(const nlohmann::json& record, ObjectContext* moc, bool force);
    // The same for a decoded record.
    static std::shared_ptr<Asset> insertOrUpdateRecord(const AssetRecord& record, ObjectContext* moc);
    // Applies a service record. The name, notes and tags (with updatedAt and
    // hasUpdates) are taken only when the record wins over local changes; the
    // colours, file fields, meta entries, token, counts and creators always. A file
    // replaced here and not yet uploaded is kept unless `force`: a record of another
    // file then leaves the file fields as they are. A record that decodeAssetRecord()
    // refuses is logged and changes nothing.
    void update(const nlohmann::json& record, bool force);
    // The same for a decoded record: the steps below, in this order.
    void applyRecord(const AssetRecord& record, bool force);
    // The description of the asset that its pushes and file uploads send, with the
    // push payload of its original item while its file is new or it was never synced.
    nlohmann::json uploadInfo() const;
    // {"x-plimo-asset-meta": the Base64 of the compact JSON text of uploadInfo()}.
    std::map<std::string, std::string> uploadMetaHeader() const;

    // --- Look-ups and placements (AssetQueries.cpp). Without a context: the current
    // session's for the calling thread, none without a session.

    // The assets matching `predicate` (none: all), in `sort` order, at most `limit`
    // (0 or less: no limit); empty after a failed fetch (logged "Fetch err: ...").
    static std::vector<std::shared_ptr<Asset>> query(const std::optional<Predicate>& predicate,
                                                     const std::vector<SortDescriptor>& sort = {}, int limit = 0,
                                                     ObjectContext* moc = nullptr);
    static std::shared_ptr<Asset> fetch(const std::string& id, ObjectContext* moc = nullptr);
    static std::shared_ptr<Asset> fetch(const ObjectID& objectID, ObjectContext* in = nullptr);
    // The items of `version`, active ones before trashed ones, whose asset is of
    // `type` and carries the plug-in identifier `externalID`; none when there is none.
    static std::optional<std::vector<std::shared_ptr<Item>>> bundleMatches(AssetType type,
                                                                           const std::string& externalID,
                                                                           KitVersion& version);
    // The live or trashed draft items of the space `scopeID` whose asset's file has
    // `fileHash`, in kits the user may edit; none for a blank hash, a type other than
    // the image and document types, without a session, or when nothing matches.
    static std::optional<std::vector<std::shared_ptr<Item>>> dataMatches(AssetType type,
                                                                         const std::optional<std::string>& fileHash,
                                                                         const std::string& scopeID);
    // The active draft items of `version`'s kit whose asset is of `type` and named
    // `name` ignoring case; none for a blank name, a type other than the image and
    // document types, a version in no context, or when nothing matches.
    static std::optional<std::vector<std::shared_ptr<Item>>> nameMatches(AssetType type,
                                                                         const std::optional<std::string>& name,
                                                                         KitVersion& version);
    // What dataMatches() and nameMatches() could find for many import items, read
    // with a few look-ups in all: the file hashes among `fileHashes` that some draft
    // item of `version`'s space has, and the names of the active draft items of its
    // kit, folded as nameMatches() compares them. An item that may match neither
    // has no match, so only the others need their own look-ups. It holds while the
    // context and store stay as they were when it was made; a failed look-up leaves
    // every item a possible match.
    class MatchCandidates {
    public:
        MatchCandidates(const std::vector<std::string>& fileHashes, KitVersion& version);
        bool mayMatchData(AssetType type, const std::optional<std::string>& fileHash) const;
        bool mayMatchName(AssetType type, const std::optional<std::string>& name) const;

    private:
        bool everything_ = false;
        std::unordered_set<std::string> fileHashes_;
        std::unordered_set<std::string> names_;  // the asset type's raw value, a tab, the folded name
    };
    // The item the asset's file travels under: of the items placing it, the most
    // recently created active one, else a deleted, else a trashed one; nullptr without.
    std::shared_ptr<Item> originalItem() const;
    // Adds `delta` to globalItemCount (none counts as 0), never below 0.
    void adjustItemCount(std::int64_t delta);
    // How many items use the asset: the service's count when it has one other than 0,
    // else the active items of the asset's own context that place it.
    std::int64_t activeReferenceCount() const;
    // Whether the user may open some version that places the asset.
    bool isViewable() const;
    // Whether some placement is still shown (active or trashed).
    bool hasActiveItems() const;
    // The asset's placement in `version` (that very object): an active one, else the
    // last trashed one found; nullptr when there is neither.
    std::shared_ptr<Item> item(const KitVersion& version) const;
    // Whether the asset may be placed into `version` by reference rather than as a
    // copy: the version is of the asset's space and some draft of that space that
    // places the asset (live or trashed) belongs to a kit granting "edit_content".
    bool canCreateReference(const KitVersion& version) const;

protected:
    // Colours and font-less text styles have no file, so they are stored as downloaded.
    void willSave() override;
    // Remembers the file the asset leaves behind; didSave() removes it once the
    // deletion has committed and when no other asset uses it.
    void prepareForDeletion() override;
    void didSave() override;
    void willTurnIntoFault() override;

private:
    // The entry under `key` in the cache; null when there is none.
    const AssetMeta* metaEntry(std::string_view key) const;
    // What a deleted asset's file removal needs, taken before the deletion cuts the
    // asset's relationships.
    struct FileRemoval {
        std::string fileID;
        std::filesystem::path path;
        std::weak_ptr<ObjectContext> context;
        std::string trashName;  // what the Trash calls the file: trashName(path)
    };

    // The steps of update(): the creator, source, token, item count and lastSync;
    // the name, notes and tags when the record wins over local changes; the colours;
    // the file fields; the meta entries.
    void applyIdentity(const AssetRecord& record);
    void applyEditableFields(const AssetRecord& record, bool force);
    void applyColors(const AssetRecord& record);
    void applyFile(const AssetRecord& record, bool force);
    void applyMeta(const AssetRecord& record);

    void setOptional(std::string_view key, const std::optional<std::string>& value) {
        setValue(key, value ? Value(*value) : Value());
    }
    // Writes `value` into the asset's first colour (a new Color when it has none):
    // the thesaurus name, the HSB components, coverage 100; the asset's fileHash
    // becomes the colour's hash. Requires: a context.
    std::shared_ptr<Color> storeColor(const ColorValue& value);
    // Makes the file `name` under the new file id `newFileID` the asset's file:
    // `store` writes it at its path in the asset directory (a failure removes what it
    // left there and is thrown, the asset unchanged); then the caches of the old
    // file are dropped, fileID switches, and the old file is left for didSave().
    void switchToNewFile(const std::string& newFileID, const std::string& name,
                         const std::function<void(const std::filesystem::path&)>& store);
    // Fills meta_ from metaValues when it is unset or names an entry that is gone.
    void fillMetaCache() const;
    void metaKeyChanged(std::string_view key);
    // Writes one key of setMeta()/updateMeta(): into `existing` when given, else into
    // the store's entry or a new one; keeps the cache in step.
    void mergeMetaValue(const std::string& key, const nlohmann::json& value,
                        const std::shared_ptr<AssetMeta>& existing);
    // Whether an asset of `context` other than `except` keeps its file under
    // `fileKey`. A failed count is logged and answers true, so the file stays.
    static bool isFileShared(ObjectContext& context, const std::string& fileKey, const Asset* except);
    // Whether the asset is a text style with a font file of `cut`'s format.
    bool isOwnFontCut(FileCutType cut) const;
    // The folder of the asset's temporary copies; none when the id is unsafe.
    std::optional<std::filesystem::path> tempFolder() const;
    // Whether `copy` is a temporary copy made after the stored file was written.
    bool isCurrentCopy(const std::filesystem::path& copy) const;
    // Writes the bytes of `cut` to `destination` through a temporary file beside it.
    void writeCut(FileCutType cut, const std::filesystem::path& destination);
    // Removes the stored file at `path` through the image store (into the Trash,
    // named `trashName` there), deleting it when the Trash does not take it.
    static void removeStoredFile(const std::filesystem::path& path, const std::string& trashName);
    // The name the stored file `path` takes in the Trash: the asset's export name
    // with the file's extension ("Logo.png"), which the user knows it by.
    std::string trashName(const std::filesystem::path& path) const;

    mutable std::optional<MetaEntries> meta_;
    mutable std::optional<StyleAttributes> styleAttributes_;
    std::optional<FileRemoval> pendingFileRemoval_;
    // The file a replacement left behind, removed by didSave() once the asset's new
    // file id is committed (and no other asset uses it).
    std::optional<FileRemoval> replacedFile_;
};

}  // namespace plimo
