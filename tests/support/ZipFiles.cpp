/*
 * Writes test zip archives in one pass through minizip: open, add each entry, close.
 */
#include "tests/support/ZipFiles.hpp"

#include <gtest/gtest.h>
#include <minizip/zip.h>

namespace plimo::test {

void writeZip(const std::filesystem::path& path,
              const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& entries) {
    zipFile archive = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, contents] : entries) {
        // After the null comment, method 0 and level 0 store the bytes unpacked, and the last 1
        // selects zip64. A failed assertion returns from writeZip() only.
        ASSERT_EQ(zipOpenNewFileInZip64(archive, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0, 1),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(archive, contents.data(), static_cast<unsigned>(contents.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(archive), ZIP_OK);
    }
    ASSERT_EQ(zipClose(archive, nullptr), ZIP_OK);
}

}  // namespace plimo::test
