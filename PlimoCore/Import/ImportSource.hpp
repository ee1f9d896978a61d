// One raw thing handed to an import job (bytes of a known kind, a file or folder, an
// object from the Sketch plug-in, a colour) and the operation that turns one of them
// into an import item while the job resolves its sources in parallel.
//
// Sources are plain values; any thread. An ImportSource operation runs once on its
// queue's thread and calls its completion there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "Platform/Operations/BlockOperation.hpp"

#include "PlimoCore/Colors/ColorValue.hpp"
#include "PlimoCore/Models/General/ContentType.hpp"

namespace plimo {

class ImportBundle;
class ImportItem;

class ImportSource : public BlockOperation {
public:
    // Bytes whose kind the giver knows (pasteboard data, an SVG text), and the name
    // the giver suggests for them.
    struct Data {
        Data(std::vector<std::uint8_t> bytes, ContentType type, std::optional<std::string> name = std::nullopt)
            : bytes(std::move(bytes)), type(type), name(std::move(name)) {}

        std::vector<std::uint8_t> bytes;
        ContentType type;
        std::optional<std::string> name;
    };
    // The cases, in this order: data, a file or folder on disk, a Sketch object, a colour.
    using Source = std::variant<Data, std::filesystem::path, std::shared_ptr<const ImportBundle>, ColorValue>;
    // Receives the item made from the source, or nullptr when none could be made,
    // with the source's index.
    using Completion = std::function<void(std::shared_ptr<ImportItem>, std::size_t)>;

    // An operation that makes an import item of `source` when its queue starts it; a
    // failure is logged as a warning and handed on as nullptr.
    ImportSource(Source source, std::size_t index, Completion completion);

    const Source& source() const { return source_; }
    std::size_t index() const { return index_; }

private:
    void run();

    const Source source_;
    const std::size_t index_;  // position in the job's expanded source list
    const Completion completion_;
};

// A readable text of `source` for log entries: its case and payload ("url /a/b.png",
// "data svg 120 bytes", "bundle <id>", "color r g b a").
std::string describe(const ImportSource::Source& source);

}  // namespace plimo
