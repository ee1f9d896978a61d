// The exported content of one object, as Plimo imports it: the archive as JSON
// text, a PNG preview and PDF and SVG file cuts. Intentionally copyable.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace skp {

struct SKPObjectBundle {
    std::optional<std::string> archive;
    std::optional<std::string> png;
    std::optional<std::string> pdf;
    std::optional<std::string> svg;
    // False when the pictures leave out something of the object or show nothing of
    // it: pictures of it that Plimo already keeps are better kept than replaced.
    bool picturesShowObject = true;

    // Writes "archive.json", "filecut-svg.svg", "filecut-pdf.pdf" and
    // "preview.png" into `folder`, in that order, each replaced atomically.
    // Stops at the first part that is missing or fails; true when all four were written.
    [[nodiscard]] bool writeToDirectory(const std::filesystem::path& folder) const;
};

}  // namespace skp
