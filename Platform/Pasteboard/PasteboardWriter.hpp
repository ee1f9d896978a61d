// An object that puts one item on a pasteboard with promised data: it names its
// types up front and makes the data of a type only when a reader asks for it.
// Writers of the framework's own objects derive from it; a pasteboard item made
// from a writer keeps it, so a reader in the same process can take the object
// itself instead of decoding its data.
//
// A writer is asked on the thread where its pasteboard lives (the main thread for
// the application's clipboard and drags), possibly several times per type,
// possibly never.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Pasteboard/PasteboardValue.hpp"

namespace plimo {

class PasteboardWriter {
public:
    // How the data of a type reaches the pasteboard. Only promised data exists here:
    // nothing is made before a reader asks.
    enum class WritingOptions { promised };

    virtual ~PasteboardWriter() = default;
    PasteboardWriter(const PasteboardWriter&) = delete;
    PasteboardWriter& operator=(const PasteboardWriter&) = delete;

    // The types the writer offers, most preferred first; fixed for the writer's life.
    virtual const std::vector<std::string>& writableTypes() const = 0;
    virtual WritingOptions writingOptions(std::string_view /*type*/) const { return WritingOptions::promised; }
    // The data of `type` as a reader receives it, made now; none when the writer
    // has nothing for it (then the type stays offered but empty).
    virtual std::optional<PasteboardValue> provide(std::string_view type) = 0;

protected:
    PasteboardWriter() = default;
};

}  // namespace plimo
