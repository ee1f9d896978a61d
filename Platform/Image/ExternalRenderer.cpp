/*
 * Turns PDF and EPS bytes into bitmaps by running a separate program on files in a folder made for
 * that one render. Both entry points take the same path: copy the shared settings, check that the
 * program can be executed, write the input, run the program under the settings' limits, then read
 * back the file it left and build an Image. A failed step returns no image. The settings are the
 * state both share, held behind one mutex and filled in on first use; the lock is released before
 * a program starts.
 */
#include "Platform/Image/ExternalRenderer.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "Platform/Diagnostics/PlatformLog.hpp"
#include "Platform/Files/FileSystem.hpp"
#include "Platform/Image/EPSBoundingBox.hpp"
#include "Platform/Image/ImageLimits.hpp"
#include "Platform/Image/ImageReader.hpp"
#include "Platform/Image/LimitedProcess.hpp"
#include "Platform/Image/RawImageFile.hpp"

namespace plimo {
namespace {

// Only the sibling is tested here. The environment's value and the build's path are returned as
// they stand and tested by isExecutable() at each render, so a wrong override shows up as a
// missing program and does not fall through to the next choice.
std::filesystem::path defaultRendererProgram() {
    if (const char* configured = std::getenv("PLIMO_IMAGE_RENDERER"); configured != nullptr && *configured != '\0') {
        return configured;
    }
    // /proc/self/exe links to the running binary, so the sibling is found whatever the working
    // directory. Where the link cannot be read, the error overload lets the search go on without
    // throwing.
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        std::filesystem::path sibling = self.parent_path() / "plimo-image-renderer";
        if (access(sibling.c_str(), X_OK) == 0) {
            return sibling;
        }
    }
#ifdef PLIMO_IMAGE_RENDERER_BUILD_PATH
    return PLIMO_IMAGE_RENDERER_BUILD_PATH;
#else
    return {};
#endif
}

// Tries the folders in order and returns the first executable hit, else an empty path. With PATH
// "/opt/bin::bin:/usr/bin" and the name "gs" it tests /opt/bin/gs, skips the empty entry and
// "bin", then tests /usr/bin/gs. A PATH that is set but empty finds nothing; the fixed list serves
// only an unset one.
std::filesystem::path findOnPath(std::string_view name) {
    const char* path = std::getenv("PATH");
    std::string_view folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!folders.empty()) {
        const std::size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        // The last folder needs its own case: npos + 1 wraps to 0, which would search the same
        // folder again for ever.
        folders = colon == std::string_view::npos ? std::string_view{} : folders.substr(colon + 1);
        if (folder.empty() || folder.front() != '/') {
            continue;  // relative entries would depend on the working directory
        }
        std::filesystem::path candidate = std::filesystem::path(folder) / name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

// `settings` stays empty until the first read or an explicit set, and is touched only with `mutex`
// held.
struct SettingsState {
    std::mutex mutex;
    std::optional<ExternalRendererSettings> settings;
};

SettingsState& settingsState() {
    static SettingsState state;
    return state;
}

// A private folder (mode 0700, from mkdtemp) for one render's input and output,
// removed with its contents however the render ends.
class PrivateFolder {
public:
    PrivateFolder() {
        std::error_code error;
        // mkdtemp writes the name it chose over the six X's, hence the mutable string. path_ is
        // set only once the folder exists, so an empty path_ means there is nothing to remove.
        std::string pattern = (std::filesystem::temp_directory_path(error) / "plimo-render-XXXXXX").string();
        if (!error && mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~PrivateFolder() {
        if (!path_.empty()) {
            std::error_code ignored;  // nothing more can be done about a folder that will not go
            std::filesystem::remove_all(path_, ignored);
        }
    }
    // A copy would remove the same folder, perhaps while the first object still uses it.
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    bool isValid() const { return !path_.empty(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The flush comes before the result is taken, so that a write failing only when the buffer is
// emptied, as on a full disk, still counts. A file that did not open leaves the stream failed and
// gives false too.
bool writeInput(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file.flush());
}

// The values are matched by position, and the two byte counts share a type, so the compiler would
// not notice them swapped.
ProcessLimits limitsOf(const ExternalRendererSettings& settings) {
    return {settings.addressSpaceBytes, settings.cpuTime, settings.outputBytes, settings.wallTime};
}

// Logs once per process that a renderer program is missing.
void logMissingOnce(std::atomic<bool>& logged, std::string_view message) {
    // exchange() returns the old value, so of several threads arriving together exactly one sees
    // false and logs.
    if (!logged.exchange(true)) {
        platformLog(PlatformLogLevel::warning, message);
    }
}

// Relative paths are refused because what they name depends on the working directory.
bool isExecutable(const std::filesystem::path& program) {
    return !program.empty() && program.is_absolute() && access(program.c_str(), X_OK) == 0;
}

// to_chars ignores the locale, so the decimal mark is a point even where the locale writes a
// comma: 72 becomes "72.0000".
std::string decimalText(double value) {
    char buffer[64];
    const std::to_chars_result written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
    return std::string(buffer, written.ptr);
}

}  // namespace

// Returns a copy, so a render keeps the settings it started with when others replace them
// meanwhile. The search for programs runs once; a Ghostscript installed afterwards is not noticed
// until settings are set or the process restarts.
ExternalRendererSettings externalRendererSettings() {
    SettingsState& state = settingsState();
    const std::lock_guard lock(state.mutex);
    if (!state.settings) {
        ExternalRendererSettings settings;
        settings.rendererProgram = defaultRendererProgram();
        settings.ghostscriptProgram = findOnPath("gs");
        state.settings = settings;
    }
    return *state.settings;
}

// Stored whole: a program left empty here stays empty, and when this comes before the first read
// the default search never runs.
void setExternalRendererSettings(const ExternalRendererSettings& settings) {
    SettingsState& state = settingsState();
    const std::lock_guard lock(state.mutex);
    state.settings = settings;
}

std::optional<Image> renderPDFPage(std::span<const std::uint8_t> bytes, int maxPixelSize) {
    static std::atomic<bool> loggedMissing{false};
    const ExternalRendererSettings settings = externalRendererSettings();
    if (!isExecutable(settings.rendererProgram)) {
        logMissingOnce(loggedMissing, "PDF pages are not rendered: the renderer program \"" +
                                          settings.rendererProgram.string() + "\" is missing");
        return std::nullopt;
    }
    const PrivateFolder folder;
    if (!folder.isValid() || !writeInput(folder.path() / "input.pdf", bytes)) {
        platformLog(PlatformLogLevel::warning, "PDF render failed: no private folder for its files");
        return std::nullopt;
    }
    // The relative file names rest on the program running inside the private folder. maxPixelSize
    // is handed on as it is, 0 included, so the scaling is the renderer's work, whereas
    // renderEPS() works out its scale on this side.
    const ProcessOutcome outcome =
        runLimitedProcess(settings.rendererProgram, {"pdf", "input.pdf", "page.raw", std::to_string(maxPixelSize)},
                          folder.path(), limitsOf(settings));
    if (!outcome.succeeded()) {
        platformLog(PlatformLogLevel::warning, "PDF render failed: the renderer " + outcome.description());
        return std::nullopt;
    }
    std::error_code error;
    const std::vector<std::uint8_t> raw = readFile(folder.path() / "page.raw", error);
    const std::optional<RawImageSize> size = readRawImageSize(raw);
    if (!size) {
        platformLog(PlatformLogLevel::warning, "PDF render failed: the renderer wrote no valid page");
        return std::nullopt;
    }
    // Image treats a mismatch as fatal, so what follows the header has to be exactly 4 × width ×
    // height bytes.
    return Image(size->width, size->height, std::vector<std::uint8_t>(raw.begin() + kRawImageHeaderSize, raw.end()));
}

std::optional<Image> renderEPS(std::span<const std::uint8_t> bytes, int maxPixelSize) {
    static std::atomic<bool> loggedMissing{false};
    const ExternalRendererSettings settings = externalRendererSettings();
    if (!isExecutable(settings.ghostscriptProgram)) {
        logMissingOnce(loggedMissing, "EPS documents are not rendered: Ghostscript (gs) is not installed");
        return std::nullopt;
    }
    // Without a bounding box Ghostscript uses its default page, US Letter.
    const std::optional<EPSBoundingBox> box = readEPSBoundingBox(bytes);
    const double width = box ? box->width() : 612;
    const double height = box ? box->height() : 792;
    // Settled before the folder is made, so a box that cannot be rendered costs neither files nor
    // a process.
    const std::optional<double> scale = vectorBitmapScale(width, height, maxPixelSize);
    // The negated comparison also refuses a NaN scale, which `*scale <= 0` would let through.
    if (!scale || !(*scale > 0)) {
        return std::nullopt;
    }
    const PrivateFolder folder;
    if (!folder.isValid() || !writeInput(folder.path() / "input.eps", bytes)) {
        platformLog(PlatformLogLevel::warning, "EPS render failed: no private folder for its files");
        return std::nullopt;
    }
    // At 72 dpi a point is a pixel, so the scale goes straight into the resolution: 0.5 gives
    // "-r36.0000", and a box of 400 × 200 points comes out at about 200 × 100 pixels. -dEPSCrop
    // makes the page the bounding box, and pngalpha leaves unpainted areas transparent.
    const ProcessOutcome outcome =
        runLimitedProcess(settings.ghostscriptProgram,
                          {"-dSAFER", "-dBATCH", "-dNOPAUSE", "-dQUIET", "-dEPSCrop", "-sDEVICE=pngalpha",
                           "-r" + decimalText(72 * *scale), "-sOutputFile=render.png", "input.eps"},
                          folder.path(), limitsOf(settings));
    if (!outcome.succeeded()) {
        platformLog(PlatformLogLevel::warning, "EPS render failed: Ghostscript " + outcome.description());
        return std::nullopt;
    }
    const std::filesystem::path output = folder.path() / "render.png";
    std::error_code error;
    const std::vector<std::uint8_t> png = readFile(output, error);
    // A successful exit does not prove that a picture was written, so the decoder has the last
    // word.
    std::optional<Image> image = decodeImage(ImageInput::bytes(png));
    if (!image) {
        platformLog(PlatformLogLevel::warning, "EPS render failed: Ghostscript wrote no readable image");
    }
    return image;
}

}  // namespace plimo
