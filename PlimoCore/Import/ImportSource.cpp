/*
 * Turns one raw source into an import item on the thread of the operation's queue. The constructor
 * gives the base operation run() as its block; run() makes the item, logs a failure with the text
 * from describe(), and reports to the completion in both cases, so the receiver can count on one
 * answer per run.
 */
#include "PlimoCore/Import/ImportSource.hpp"

#include <system_error>
#include <utility>

#include "PlimoCore/Import/ImportBundle.hpp"
#include "PlimoCore/Import/ImportItem.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Utilities/NumberFormat.hpp"

namespace plimo {

// The block captures this before the members are initialised, so it must not run until
// construction has ended.
ImportSource::ImportSource(Source source, std::size_t index, Completion completion)
    : BlockOperation([this] { run(); }),
      source_(std::move(source)),
      index_(index),
      completion_(std::move(completion)) {}

void ImportSource::run() {
    std::shared_ptr<ImportItem> item;
    try {
        item = ImportItem::make(source_);
    } catch (const std::exception& error) {
        log::warning("Failed to create import item [" + std::string(error.what()) + "] - item " + describe(source_));
    }
    // Outside the try block, so an exception thrown by the completion is not logged as a failed
    // import; after a caught failure item is still null.
    if (completion_) {
        completion_(std::move(item), index_);
    }
}

std::string describe(const ImportSource::Source& source) {
    if (const auto* data = std::get_if<ImportSource::Data>(&source)) {
        return "data " + std::string(data->type.fileExtension()) + " " + std::to_string(data->bytes.size()) + " bytes";
    }
    if (const auto* path = std::get_if<std::filesystem::path>(&source)) {
        return "url " + path->string();
    }
    // A null bundle pointer is a possible value of this case and gives "bundle none".
    if (const auto* bundle = std::get_if<std::shared_ptr<const ImportBundle>>(&source)) {
        return "bundle " + (*bundle ? (*bundle)->externalID() : std::string("none"));
    }
    const auto& color = std::get<ColorValue>(source);
    return "color " + color.hashID();
}

}  // namespace plimo
