#include "SKPlimoPlugin/Sync/CanonicalText.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include <nlohmann/json.hpp>

#include "SKPlimoPlugin/Sync/ArchiveText.hpp"
#include "SKPlimoPlugin/Sync/SKPHashing.hpp"

namespace skp {
namespace {

// What a container is to the cleaning and the canonical form.
enum class Role : std::uint8_t {
    generic,       // a dictionary becomes its sorted pairs, a list is flattened
    plain,         // reached through a list nested in a list: written as it is
    layerArchive,  // the top of a layer archive
    styleArchive,  // the top of a style archive
    layer,         // blacklisted keys go; the root or a master also loses "name", and its "frame" is at 0, 0
    layerList,     // "layers" of a layer, "symbols" of a layer archive: its dictionaries are layers
    style,         // "style" of a layer, "value" of a style archive's "style": no "name", no "sharedObjectID"
    archiveStyle,  // "style" of a style archive: as a style, and its "value" too
    frame,         // "frame" of the root or a master: "x" and "y" are 0
};

struct Frame {
    Role role = Role::generic;
    bool object = true;
    bool pending = false;     // nothing written yet: the container may still turn out empty
    bool entryValue = false;  // the value of an entry {"key":…}, left out when empty; else a list element or the top
    bool master = false;      // a layer that is the root or a symbol master
    bool keyed = false;       // lastKey holds the key read last
    bool wroteX = false;
    bool wroteY = false;
    std::uint32_t written = 0;  // entries or elements written
    std::string entryKey;       // the entry's key as JSON text, while pending
    std::string lastKey;
};

bool isBlacklisted(const std::string& key) {
    return std::any_of(std::begin(kLayerHashBlacklist), std::end(kLayerHashBlacklist),
                       [&](const char* blacklisted) { return key == blacklisted; });
}

bool isStyleIdentity(const std::string& key) { return key == "name" || key == "sharedObjectID"; }

// Reads the archive's events and writes the canonical form as it goes. A
// container waits to be written until it is known not to be empty, and then
// only it waits: its parent was written when the key or element before it came.
class CanonicalWriter {
public:
    CanonicalWriter(std::string& out, Role top) : out_(out), topRole_(top) {}

    bool null() {
        return scalar([&] { out_ += "null"; });
    }
    bool boolean(bool value) {
        return scalar([&] { out_ += value ? "true" : "false"; });
    }
    bool number_integer(std::int64_t value) {
        return scalar([&] { appendJSONInteger(out_, value); });
    }
    bool number_unsigned(std::uint64_t value) {
        return scalar([&] { appendJSONInteger(out_, value); });
    }
    bool number_float(double value, const std::string& /*text*/) {
        return scalar([&] { appendJSONDouble(out_, value); });
    }
    bool string(std::string& value) {
        if (skipDepth_ == 0 && classNext_ && value == "symbolMaster") {
            top().master = true;
        }
        return scalar([&] { appendJSONString(out_, value); });
    }
    bool binary(nlohmann::json::binary_t& /*value*/) { return false; }
    bool start_object(std::size_t /*size*/) { return open(true); }
    bool start_array(std::size_t /*size*/) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                     const nlohmann::json::exception& /*error*/) {
        return false;
    }

    bool key(std::string& key) {
        if (skipDepth_ > 0) {
            return true;
        }
        Frame& frame = top();
        if (frame.keyed && !(frame.lastKey < key)) {
            return false;  // out of order or twice: only a tree knows the form
        }
        frame.keyed = true;
        frame.lastKey = key;
        if (frame.role == Role::plain) {
            separate(frame);
            appendJSONString(out_, key);
            out_ += ':';
            return true;
        }
        skipNext_ = false;
        classNext_ = false;
        rootNext_ = false;
        objectRole_ = Role::generic;
        arrayRole_ = Role::generic;
        switch (frame.role) {
        case Role::layerArchive:
            skipNext_ = key == "styles";
            if (key == "layer") {
                objectRole_ = Role::layer;
                rootNext_ = true;
            } else if (key == "symbols") {
                arrayRole_ = Role::layerList;
            }
            break;
        case Role::styleArchive:
            if (key == "style") {
                objectRole_ = Role::archiveStyle;
            }
            break;
        case Role::archiveStyle:
            skipNext_ = isStyleIdentity(key);
            if (key == "value") {
                objectRole_ = Role::style;
            }
            break;
        case Role::style: skipNext_ = isStyleIdentity(key); break;
        case Role::layer:
            // "_class" comes before "frame" and "name" in byte order, so a master is known by then.
            skipNext_ = isBlacklisted(key) || (frame.master && key == "name");
            classNext_ = key == "_class";
            if (key == "frame" && frame.master) {
                objectRole_ = Role::frame;
            } else if (key == "style") {
                objectRole_ = Role::style;
            } else if (key == "layers") {
                arrayRole_ = Role::layerList;
            }
            break;
        case Role::frame:
            // "x" and "y" take their places in byte order, whether the frame had them or not.
            if (!frame.wroteX && key >= "x") {
                writeZero(frame, "\"x\"");
            }
            if (!frame.wroteY && key >= "y") {
                writeZero(frame, "\"y\"");
            }
            skipNext_ = key == "x" || key == "y";
            break;
        default: break;
        }
        if (skipNext_) {
            return true;
        }
        // A key that stays: the dictionary is not empty.
        flush();
        keyText_.clear();
        appendJSONString(keyText_, key);
        return true;
    }

private:
    Frame& top() { return frames_[depth_ - 1]; }

    Frame& push(Role role, bool object, bool pending, bool entryValue) {
        if (depth_ == frames_.size()) {
            frames_.emplace_back();
        }
        // A frame used before keeps its texts' buffers.
        Frame& frame = frames_[depth_++];
        frame = Frame{.role = role,
                      .object = object,
                      .pending = pending,
                      .entryValue = entryValue,
                      .entryKey = std::move(frame.entryKey),
                      .lastKey = std::move(frame.lastKey)};
        return frame;
    }

    void separate(Frame& frame) {
        if (frame.written++ > 0) {
            out_ += ',';
        }
    }

    // Writes the top container's opening, and its entry's, if still waiting.
    void flush() {
        Frame& frame = top();
        if (!frame.pending) {
            return;
        }
        frame.pending = false;
        separate(frames_[depth_ - 2]);
        if (frame.entryValue) {
            out_ += '{';
            out_ += frame.entryKey;
            out_ += ':';
        }
        out_ += '[';
    }

    void writeZero(Frame& frame, const char* key) {
        flush();
        separate(frame);
        out_ += '{';
        out_ += key;
        out_ += ":0}";
        (key[1] == 'x' ? frame.wroteX : frame.wroteY) = true;
    }

    template <typename Write>
    bool scalar(Write write) {
        if (skipDepth_ > 0) {
            return true;
        }
        if (depth_ == 0) {
            return false;  // the archive is no dictionary
        }
        Frame& parent = top();
        if (parent.role == Role::plain) {
            if (!parent.object) {
                separate(parent);
            }
            write();
            return true;
        }
        if (parent.object) {
            const bool skip = skipNext_;
            skipNext_ = false;
            classNext_ = false;
            if (!skip) {
                separate(parent);
                out_ += '{';
                out_ += keyText_;
                out_ += ':';
                write();
                out_ += '}';
            }
            return true;
        }
        flush();
        separate(parent);
        write();
        return true;
    }

    bool open(bool object) {
        if (skipDepth_ > 0) {
            ++skipDepth_;
            return true;
        }
        if (depth_ == 0) {
            if (!object) {
                return false;
            }
            push(topRole_, true, false, false);
            out_ += '[';
            return true;
        }
        Frame& parent = top();
        if (parent.role == Role::plain) {
            if (!parent.object) {
                separate(parent);
            }
            out_ += object ? '{' : '[';
            push(Role::plain, object, false, false);
            return true;
        }
        if (parent.object) {
            const bool skip = skipNext_;
            skipNext_ = false;
            classNext_ = false;
            if (skip) {
                skipDepth_ = 1;
                return true;
            }
            const bool root = rootNext_;
            Frame& frame = push(object ? objectRole_ : arrayRole_, object, true, true);
            frame.master = root;
            frame.entryKey = keyText_;
            return true;
        }
        // An element of a flattened list.
        flush();
        if (!object) {
            separate(parent);
            out_ += '[';
            push(Role::plain, false, false, false);
            return true;
        }
        push(parent.role == Role::layerList ? Role::layer : Role::generic, true, true, false);
        return true;
    }

    bool close() {
        if (skipDepth_ > 0) {
            --skipDepth_;
            return true;
        }
        Frame& frame = top();
        if (frame.role == Role::plain) {
            out_ += frame.object ? '}' : ']';
            --depth_;
            return true;
        }
        if (frame.role == Role::frame) {
            if (!frame.wroteX) {
                writeZero(frame, "\"x\"");
            }
            if (!frame.wroteY) {
                writeZero(frame, "\"y\"");
            }
        }
        const bool pending = frame.pending;
        const bool entryValue = frame.entryValue;
        --depth_;
        if (!pending) {
            out_ += ']';
            if (entryValue) {
                out_ += '}';
            }
        } else if (!entryValue) {
            // An empty dictionary in a list stays, so that the list keeps its length.
            separate(top());
            out_ += "{}";
        }
        return true;
    }

    std::string& out_;
    const Role topRole_;
    std::vector<Frame> frames_;  // [0, depth_) are open; the rest keep their buffers for reuse
    std::size_t depth_ = 0;
    std::size_t skipDepth_ = 0;  // inside a value left out, with everything in it
    // What the key just read makes of its value.
    bool skipNext_ = false;
    bool classNext_ = false;  // the layer's "_class"
    bool rootNext_ = false;   // the archive's root layer
    Role objectRole_ = Role::generic;
    Role arrayRole_ = Role::generic;
    std::string keyText_;  // the key as JSON text
};

}  // namespace

std::optional<std::string> canonicalArchiveText(std::string_view archiveText, ArchiveKind kind) {
    std::string text;
    // The canonical form is about as long as the archive.
    text.reserve(archiveText.size() + archiveText.size() / 4);
    CanonicalWriter writer(text, kind == ArchiveKind::layer ? Role::layerArchive : Role::styleArchive);
    if (!nlohmann::json::sax_parse(archiveText.begin(), archiveText.end(), &writer)) {
        return std::nullopt;
    }
    return text;
}

}  // namespace skp
