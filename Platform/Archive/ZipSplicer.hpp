// Writes a new archive into a file out of an existing archive's entries and new
// ones, for saving a large archive after a few entries changed. An entry kept is
// copied as stored, local header and bytes unchanged, inside the kernel
// (copy_file_range), neighbouring kept entries in one call; a new entry is
// deflated by ZipWriter; a new central directory ends the archive.
//
// Only plain archives are spliced: one disk, no Zip64 records or sizes, nothing
// before the first entry or between the last one and the central directory, every
// local header where the central directory says, under the same name. open()
// declines any other, and the caller copies its entries through ZipReader instead.
//
// The splicer reads entry names as stored and judges none: it copies only the
// entries its caller names, which the caller has read and checked through ZipReader.
//
// One splicer belongs to one thread at a time; it holds the source open until it
// is destroyed, so a source renamed over in the meantime is still read whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>

#include "Platform/Archive/ZipWriter.hpp"

namespace plimo {

class ZipSplicer {
public:
    // Reads where each entry of the archive at `source` lies. Returns nullptr when
    // the archive cannot be read or is not plain (see above).
    static std::unique_ptr<ZipSplicer> open(const std::filesystem::path& source);
    ~ZipSplicer();
    ZipSplicer(const ZipSplicer&) = delete;
    ZipSplicer& operator=(const ZipSplicer&) = delete;

    // Appends the source's entry `name` as stored. Throws ZipRefusal when the
    // source holds no such entry.
    void keep(std::string_view name);
    // Appends an entry `name` holding `bytes`, deflated at `level`. Throws as
    // ZipWriter::addEntry().
    void add(std::string_view name, std::span<const std::uint8_t> bytes, int level = ZipWriter::kDefaultLevel);

    // Writes the archive into the existing file `target`, emptied first, and
    // leaves flushing it to the caller. Throws std::system_error when it cannot be
    // written (the file then holds a part), ZipRefusal when the source shrank
    // since open(), ZipArchiveErrorException(createFailed) when the archive would
    // need Zip64 records.
    void writeTo(const std::filesystem::path& target);

private:
    struct Impl;  // the source, where its entries lie, and the pieces of the new archive
    explicit ZipSplicer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace plimo
