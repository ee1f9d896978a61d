// A folder as the design-tool plug-in exports one object into it: "archive.json"
// (`archive`), a 40 x 30 "preview.png" and the two file cuts, written at `at`
// (made when missing). Test thread only.
#pragma once

#include <filesystem>
#include <string>

#include "Platform/Image/ImageFileType.hpp"
#include "tests/support/ImageFixtures.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo::test {

inline void writeSketchBundle(const std::filesystem::path& at, const std::string& archive = "{\"layers\":[]}") {
    const Bytes preview = encodedSolid(ImageFileType::png, 40, 30);
    writeFile(at / "archive.json", archive);
    writeFile(at / "preview.png", std::string(preview.begin(), preview.end()));
    writeFile(at / "filecut-svg.svg", "<svg width='40' height='30'/>");
    writeFile(at / "filecut-pdf.pdf", "%PDF-1.4 stand-in");
}

}  // namespace plimo::test
