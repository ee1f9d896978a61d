/*
 * Turns the plug-in's JSON description and its folder into a checked bundle, then copies, archives
 * or previews that folder on request. The constructor settles the required JSON fields before it
 * touches the disk, then takes the size and the preview's dimensions from the opened files.
 * Copying, archiving and previewing each open and check the folder afresh through openBundle, so
 * they see the files as they are then, while the fields keep what construction found. A copied
 * bundle reads from a staging folder whose ownership it shares.
 */
#include "PlimoCore/Import/SKImportBundle.hpp"

#include <cerrno>
#include <cstdlib>
#include <numeric>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Crypto/Digest.hpp"
#include "Platform/Files/AtomicFileWriter.hpp"
#include "Platform/Image/ImageReader.hpp"

#include "Platform/Archive/ZipWriter.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Errors/InternalError.hpp"
#include "PlimoCore/Errors/SyncError.hpp"
#include "PlimoCore/ImageStore/ImageSource.hpp"
#include "PlimoCore/Import/ImportFileReading.hpp"
#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Utilities/FileURL.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {
namespace {

// These index both kFileNames and the arrays of OpenedBundle, so reordering kFileNames means
// changing them too.
constexpr std::size_t kArchiveJSON = 0;
constexpr std::size_t kPreview = 1;

// Being noreturn lets callers use an optional or pointer right after the check that calls this.
// The type of the error passed picks the overload and so the exception: std::system_error here,
// SyncErrorException below.
[[noreturn]] void refuse(InternalError error, std::string_view message) {
    log::error(message);
    throw std::system_error(make_error_code(error));
}

[[noreturn]] void refuse(SyncError::Code code, std::string_view message) {
    log::error(message);
    throw SyncErrorException(code);
}

// The folder and its four files, opened and checked: a real folder (not a link)
// owned by this user, and four regular files in it opened without following links.
// Everything read from the bundle is read through these descriptors, so a folder or
// file swapped for a link after the check is never followed.
struct OpenedBundle {
    // The three arrays share the index of kFileNames. The sizes are those reported at opening;
    // later growth of a file does not show in them.
    std::array<FileDescriptor, 4> files;
    std::array<std::uint64_t, 4> sizes{};
    std::array<std::filesystem::path, 4> paths;
};

OpenedBundle openBundle(const std::filesystem::path& folderPath) {
    OpenedBundle opened;
    for (std::size_t i = 0; i < SKImportBundle::kFileNames.size(); ++i) {
        opened.paths[i] = folderPath / SKImportBundle::kFileNames[i];
    }
    // Each failure of the folder or of a file ends in this one message, so the log does not tell
    // which of them it was.
    const auto missing = [] { refuse(InternalError::invalidFile, "Bundle file not found at path"); };
    const FileDescriptor folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    // The order matters: fstat is asked only about an open descriptor, and mode and owner are read
    // only once it has succeeded. Asking the descriptor rather than the path ties the answers to
    // the very folder that openat uses below.
    if (!folder.isOpen() || ::fstat(folder.get(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::geteuid()) {
        missing();
    }
    for (std::size_t i = 0; i < SKImportBundle::kFileNames.size(); ++i) {
        // O_NONBLOCK: a pipe put in a file's place must not hold the open up.
        FileDescriptor file(
            ::openat(folder.get(), SKImportBundle::kFileNames[i], O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
        // A directory or a pipe can be opened with these flags without an error, so S_ISREG is
        // what turns them away.
        if (!file.isOpen() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
            missing();
        }
        opened.sizes[i] = static_cast<std::uint64_t>(status.st_size);
        // The result takes over the descriptor, so the file stays readable after the folder's own
        // descriptor is gone.
        opened.files[i] = std::move(file);
    }
    return opened;
}

// The four files together must stay below the limit.
std::uint64_t checkedTotal(const OpenedBundle& opened) {
    // The 64-bit start value sets the type of the sum; a plain 0 would add up in int.
    const std::uint64_t total = std::accumulate(opened.sizes.begin(), opened.sizes.end(), std::uint64_t{0});
    // Capping at INT64_MAX before the cast keeps a huge total from turning negative and passing as
    // small. Four files of 5,242,880 bytes make 20,971,520, which already reaches the limit and is
    // refused.
    if (!Config::acceptsImportSize(static_cast<std::int64_t>(std::min<std::uint64_t>(total, INT64_MAX)))) {
        log::warning("Size of bundle (" + std::to_string(total) + ") exceeds limit " +
                     std::to_string(Config::kMaxFileSize) + " " + opened.paths[kArchiveJSON].string());
        throw SyncErrorException(SyncError::Code::fileTooBig);
    }
    return total;
}

// The folder named by "bundle_url": an absolute path, or a "file://" URL of one.
std::optional<std::filesystem::path> folderOf(const nlohmann::json& value) {
    if (!value.is_string()) {
        return std::nullopt;
    }
    const std::string& text = value.get_ref<const std::string&>();
    if (text.starts_with("file://")) {
        const std::optional<std::filesystem::path> path = filePathFromURL(text);
        return path ? std::optional(path->lexically_normal()) : std::nullopt;
    }
    // The system calls take the path as a C string, which would end at an embedded NUL and name a
    // shorter path than the text given.
    if (text.empty() || text.front() != '/' || text.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    // Normalising works on the text alone: "/a/b/../c" becomes "/a/c" without asking the disk.
    return std::filesystem::path(text).lexically_normal();
}

// All or nothing: ["a", 3] gives an empty list, not "a". A missing key and a value that is no
// array give the same, so a bad list never refuses the bundle.
std::vector<std::string> stringList(const nlohmann::json& data, const char* key) {
    const auto found = data.find(key);
    if (found == data.end() || !found->is_array()) {
        return {};
    }
    std::vector<std::string> list;
    for (const nlohmann::json& element : *found) {
        if (!element.is_string()) {
            return {};
        }
        list.push_back(element.get<std::string>());
    }
    return list;
}

// The list joined with "," and trimmed; null (no entry) when that leaves nothing.
nlohmann::json joinedEntry(const std::vector<std::string>& list) {
    // ["a", "b"] gives "a,b"; an empty list and [""] both join to nothing and give null.
    const std::optional<std::string> text = trimmedNonEmpty(joined(list, ","));
    return text ? nlohmann::json(*text) : nlohmann::json();
}

// The pointer leads into `data` and holds only while that object lives unchanged. Null stands both
// for a missing key and for a value that is no string.
const std::string* stringField(const nlohmann::json& data, const char* key) {
    const auto found = data.find(key);
    return found != data.end() && found->is_string() ? found->get_ptr<const std::string*>() : nullptr;
}

}  // namespace

SKImportBundle::SKImportBundle(const nlohmann::json& data) {
    if (!data.is_object()) {
        refuse(InternalError::invalidFile, "Bundle data missing 'type'");
    }
    const std::string* type = stringField(data, "type");
    const std::optional<AssetType> assetType = type ? assetTypeFromRawValue(*type) : std::nullopt;
    if (!assetType) {
        refuse(InternalError::invalidFile, "Bundle data missing 'type'");
    }
    assetType_ = *assetType;
    const std::string* syncID = stringField(data, "sync_id");
    if (syncID == nullptr) {
        refuse(InternalError::invalidFile,
               "Bundle data missing 'sync_id'. This should be generated in Sketch and stored in the document.");
    }
    externalID_ = *syncID;
    const std::string* hash = stringField(data, "hash");
    if (hash == nullptr) {
        refuse(InternalError::invalidFile, "Bundle data missing 'hash'");
    }
    sketchHash_ = *hash;
    // The kind is checked before the conversion, so a missing value, a null or a list is refused
    // instead of being turned into text.
    const JSON version = JSON::field(data, "hashing_version");
    if (version.kind() != JSON::Kind::string && version.kind() != JSON::Kind::number) {
        refuse(InternalError::invalidFile, "Bundle data has no usable 'hashing_version'");
    }
    sketchFileVersion_ = version.stringValue();
    const auto bundleURL = data.find("bundle_url");
    const std::optional<std::filesystem::path> folder =
        bundleURL != data.end() ? folderOf(*bundleURL) : std::optional<std::filesystem::path>();
    if (!folder) {
        refuse(SyncError::Code::invalidParams, "Bundle data missing 'bundle_url'");
    }
    sourceBundleURL_ = *folder;

    const OpenedBundle opened = openBundle(sourceBundleURL_);
    size_ = static_cast<std::int64_t>(opened.sizes[kArchiveJSON]);
    // Comes before the preview is read, so an oversized bundle is refused without loading any of
    // it.
    checkedTotal(opened);
    const std::optional<ImageSource> preview =
        makeImageSource(readDescriptor(opened.files[kPreview].get(), static_cast<std::uint64_t>(Config::kMaxFileSize)));
    if (!preview) {
        refuse(SyncError::Code::invalidFile, "Unabled to load preview source for bundle");
    }
    dimensions_ = preview->pixelSize();
    // The negated comparison also refuses NaN, which `<= 0` would let through.
    if (!(dimensions_.width > 0) || !(dimensions_.height > 0)) {
        refuse(SyncError::Code::invalidFile, "Invalid dimensions of bundle preview");
    }

    nestedSymbols_ = stringList(data, "symbols");
    nestedStyles_ = stringList(data, "styles");
    const std::string fullName = JSON::field(data, "name").stringValue();
    // "Icons/Arrow/Left" gives the name "Left" and keeps the whole text as path name. Without a
    // slash both come from the same text; a trailing slash leaves the name empty. Only the path
    // name is trimmed.
    const std::size_t slash = fullName.rfind('/');
    name_ = slash == std::string::npos ? fullName : fullName.substr(slash + 1);
    pathName_ = trimmedNonEmpty(fullName);
    // Attributes of another JSON type are not refused; they leave styleAttributes_ unset, which
    // apply() passes on as null.
    if (const auto attributes = data.find("style_attributes"); attributes != data.end() && attributes->is_object()) {
        styleAttributes_ = attributes->get<nlohmann::json::object_t>();
    }
}

std::shared_ptr<const BundleStaging> BundleStaging::make(const std::filesystem::path& parent) {
    std::filesystem::create_directories(parent);
    // mkdtemp replaces the X's in place, so it needs a writable string, which afterwards holds the
    // real path.
    std::string pattern = (parent / "pasted-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "Cannot make a folder in " + parent.string());
    }
    // std::make_shared cannot reach the private constructor, hence the plain `new`.
    return std::shared_ptr<const BundleStaging>(new BundleStaging(pattern));
}

// Runs when the last owner lets go. The error_code overload keeps a failed removal from throwing
// out of the destructor.
BundleStaging::~BundleStaging() {
    std::error_code ignored;  // a leftover goes with the stale temporary files
    std::filesystem::remove_all(path_, ignored);
}

std::shared_ptr<const SKImportBundle> SKImportBundle::copiedInto(const std::shared_ptr<const BundleStaging>& staging,
                                                                 const std::string& name) const {
    const std::filesystem::path folder = staging->path() / name;
    // mkdir fails on an existing folder, so `name` must be new within `staging` and two bundles
    // cannot mix their files.
    if (::mkdir(folder.c_str(), 0700) != 0) {
        throw std::system_error(errno, std::generic_category(), "Cannot make " + folder.string());
    }
    const OpenedBundle opened = openBundle(sourceBundleURL_);
    checkedTotal(opened);
    for (std::size_t i = 0; i < kFileNames.size(); ++i) {
        const std::vector<std::uint8_t> bytes =
            readDescriptor(opened.files[i].get(), static_cast<std::uint64_t>(Config::kMaxFileSize));
        const FileDescriptor copy(
            ::open((folder / kFileNames[i]).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        std::size_t written = 0;
        // One write may take only part of the data: if the first of 10,000 bytes takes 4,096, the
        // next starts at offset 4,096 with 5,904 to go. An interrupted write is retried; another
        // failure ends the loop and shows as a short count below. An empty file needs no write and
        // counts as copied.
        while (copy.isOpen() && written < bytes.size()) {
            const ssize_t count = ::write(copy.get(), bytes.data() + written, bytes.size() - written);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                break;
            }
            written += static_cast<std::size_t>(count);
        }
        if (!copy.isOpen() || written != bytes.size()) {
            throw std::system_error(errno != 0 ? errno : EIO, std::generic_category(),
                                    "Cannot copy the bundle into " + folder.string());
        }
    }
    // The parsed fields are copied, not read again. Pointing sourceBundleURL_ at the new folder
    // sends later reads there, and staging_ keeps that folder from being removed meanwhile. Both
    // are set before the copy is handed out as const.
    auto taken = std::make_shared<SKImportBundle>(*this);
    taken->sourceBundleURL_ = folder;
    taken->staging_ = staging;
    return taken;
}

// Only paths are returned; the checked descriptors close here, so this reserves nothing for a
// later read.
std::array<std::filesystem::path, 4> SKImportBundle::verifyFilesExist(const std::filesystem::path& folder) {
    return openBundle(folder).paths;
}

void SKImportBundle::apply(Asset& asset) const {
    asset.setMetaValue(externalID_, AssetMeta::Key::externalID);
    asset.setMetaValue(sketchHash_, AssetMeta::Key::externalHash);
    asset.setMetaValue(sketchFileVersion_, AssetMeta::Key::sketchFormatVersion);
    // Empty lists are passed as null rather than skipped, so applying a bundle without symbols
    // clears those an earlier one left on the asset.
    asset.setMetaValue(joinedEntry(nestedSymbols_), AssetMeta::Key::sketchNestedSymbols);
    asset.setMetaValue(joinedEntry(nestedStyles_), AssetMeta::Key::sketchNestedStyles);
    asset.setMetaValue(styleAttributes_ ? nlohmann::json(*styleAttributes_) : nlohmann::json(),
                       AssetMeta::Key::sketchStyleAttributes);
    asset.applySketchPathName(pathName_);
    asset.setMetaValue("SVG,PDF", AssetMeta::Key::embeddedFileCuts);
}

std::string SKImportBundle::writeArchive(const std::filesystem::path& target) const {
    // Checking, reading and packing all finish in memory before the target is involved, so a
    // failure up to there leaves it alone.
    const OpenedBundle opened = openBundle(sourceBundleURL_);
    checkedTotal(opened);
    ZipWriter writer;
    for (std::size_t i = 0; i < kFileNames.size(); ++i) {
        const std::vector<std::uint8_t> bytes =
            readDescriptor(opened.files[i].get(), static_cast<std::uint64_t>(Config::kMaxFileSize));
        writer.addEntry(kFileNames[i], bytes);
    }
    const std::vector<std::uint8_t> archive = writer.finish();
    // A temporary file beside the target, renamed over it once complete: a failed
    // or killed write never leaves a partial archive at the target.
    AtomicFileWriter file(target);
    file.write(archive);
    file.commit();
    // The result is the SHA-1, in hex, of the very bytes written, not of the four source files.
    return hexString(sha1(std::string_view(reinterpret_cast<const char*>(archive.data()), archive.size())));
}

std::optional<Image> SKImportBundle::previewImage(double size) const {
    // Written this way round so that NaN is turned away along with sizes below 1.
    if (!(size >= 1)) {
        return std::nullopt;
    }
    // A standard exception from opening, reading or decoding becomes "no preview" for the caller,
    // though openBundle has then already logged its refusal.
    try {
        const OpenedBundle opened = openBundle(sourceBundleURL_);
        const std::vector<std::uint8_t> bytes =
            readDescriptor(opened.files[kPreview].get(), static_cast<std::uint64_t>(Config::kMaxFileSize));
        // Capped before the cast, because converting a double beyond the range of int is
        // undefined. Fractions are dropped: 512.7 gives 512.
        const int side = size > 1e6 ? 1'000'000 : static_cast<int>(size);
        return makeThumbnail(ImageInput::bytes(bytes), side, false);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string SKImportBundle::description() const { return "Sketch Bundle " + externalID_ + ")"; }

std::shared_ptr<const SKImportBundle> makeImportBundle(const nlohmann::json& data) {
    return std::make_shared<const SKImportBundle>(data);
}

}  // namespace plimo
