// The hashed text of an archive (SKPHashing.hpp) written while the archive's text
// is read, without a tree: archives are kept as text (ArchiveText.hpp), and a tree
// of a symbol costs eight times its text in small heap blocks.
//
// Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace skp {

enum class ArchiveKind { layer, style };

// The compact text of the cleaned canonical form of the archive `archiveText`
// (a layer archive {"layer", "symbols", "styles"} or a style archive {"style"}),
// byte for byte what the tree functions hash. None when the text is no JSON
// object or a dictionary's keys are not in strictly ascending byte order: the
// form depends on that order, so such text must be read into a tree.
std::optional<std::string> canonicalArchiveText(std::string_view archiveText, ArchiveKind kind);

}  // namespace skp
