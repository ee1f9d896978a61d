/*
 * Tests ZipSplicer, which builds an archive from entries kept out of a source archive and entries
 * added from memory. A test writes a source archive into a temporary folder, opens a splicer on
 * it, names the entries with keep and add, and has writeTo fill a target that already exists. The
 * order of those calls becomes the order of the entries. Results are read back in two ways:
 * through minizip in raw mode, to compare the stored bytes with the source's, or through
 * ZipReader, to compare the uncompressed contents.
 */
#include "Platform/Archive/ZipSplicer.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "Platform/Archive/ZipReader.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

// One entry before compression. Its position in the list is its position in the archive, and the
// tests index the stored forms by it.
struct SpliceFixtureEntry {
    std::string name;
    std::string contents;
};

// An archive as another tool writes it: entries dated 2021-03-04, the first stored
// and the others deflated, and an archive comment.
void writeSpliceFixture(const fs::path& file, const std::vector<SpliceFixtureEntry>& entries) {
    zipFile archive = zipOpen64(file.c_str(), APPEND_STATUS_CREATE);
    // The ASSERT_ macros leave with a plain return, so a helper that uses them must return void.
    ASSERT_NE(archive, nullptr);
    zip_fileinfo info{};
    // Seconds, minutes, hours, day, month, year. Months count from 0, so the 2 is March: noon on 4
    // March 2021.
    info.tmz_date = {0, 0, 12, 4, 2, 2021};
    bool first = true;
    for (const SpliceFixtureEntry& entry : entries) {
        ASSERT_EQ(zipOpenNewFileInZip64(archive, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                        first ? 0 : Z_DEFLATED, Z_BEST_COMPRESSION, 0),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(archive, entry.contents.data(), static_cast<unsigned>(entry.contents.size())),
                  ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(archive), ZIP_OK);
        first = false;
    }
    // Closing writes the central directory and the archive comment; until then the file cannot be
    // read as an archive.
    ASSERT_EQ(zipClose(archive, "made elsewhere"), ZIP_OK);
}

// Appends the low `bytes` bytes of `value`, lowest first, as zip fields are laid out: 0x04034b50
// in 4 bytes becomes 50 4b 03 04, which starts with "PK". A zero value serves to fill several
// neighbouring empty fields in one call.
void appendLE(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xff);
    }
}

// An archive whose stored entries are each followed by a descriptor of their checksum
// and sizes, as streaming writers make them: the first descriptor with its signature,
// the second without.
std::string descriptorArchive() {
    const std::vector<SpliceFixtureEntry> entries = {{"streamed/a.txt", "first streamed entry"},
                                                     {"streamed/b.txt", "second"}};
    std::string archive;
    std::string directory;
    // One pass builds both halves: the local part goes straight to `archive`, while the matching
    // directory record collects in `directory` until all entries are written.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const SpliceFixtureEntry& entry = entries[i];
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(entry.contents.data()), static_cast<uInt>(entry.contents.size())));
        const auto size = static_cast<std::uint32_t>(entry.contents.size());
        const auto nameBytes = static_cast<std::uint32_t>(entry.name.size());
        // Taken before the local header is appended, since the directory must point at the
        // header's first byte. The first entry is at 0; the second is at 80, after 30 bytes of
        // header, 14 of name, 20 of contents and 16 of descriptor.
        const auto offset = static_cast<std::uint32_t>(archive.size());
        appendLE(archive, 0x04034b50, 4);
        // Flag 8 (bit 3) announces the descriptor after the data. Method 0 is stored, so both
        // sizes are equal below. The date packs 41 years after 1980, month 4 and day 4.
        for (const std::uint32_t field : {20u, 8u, 0u, 0u, 0x5284u}) {  // version, flags, method, time, date
            appendLE(archive, field, 2);
        }
        appendLE(archive, 0, 8);  // checksum and sizes follow the data
        appendLE(archive, 0, 4);
        appendLE(archive, nameBytes, 2);
        appendLE(archive, 0, 2);
        archive += entry.name + entry.contents;
        // The signature is optional in the format, so the descriptors differ in length: 16 bytes
        // for the first entry, 12 for the second.
        if (i == 0) {
            appendLE(archive, 0x08074b50, 4);
        }
        appendLE(archive, crc, 4);
        appendLE(archive, size, 4);
        appendLE(archive, size, 4);

        appendLE(directory, 0x02014b50, 4);
        // The directory record has two version fields, the writer's and the one needed to extract,
        // hence one value more than in the local header.
        for (const std::uint32_t field : {20u, 20u, 8u, 0u, 0u, 0x5284u}) {
            appendLE(directory, field, 2);
        }
        // Here the checksum and sizes are real, unlike the zeros in the local header, so a reader
        // can find the data's length from the directory.
        appendLE(directory, crc, 4);
        appendLE(directory, size, 4);
        appendLE(directory, size, 4);
        appendLE(directory, nameBytes, 2);
        appendLE(directory, 0, 8);  // extra, comment, disk, internal attributes
        appendLE(directory, 0, 4);  // external attributes
        appendLE(directory, offset, 4);
        directory += entry.name;
    }
    // Measured before the directory is appended: 80 bytes for the first entry and 62 for the
    // second put it at 142.
    const auto directoryStart = static_cast<std::uint32_t>(archive.size());
    archive += directory;
    appendLE(archive, 0x06054b50, 4);
    // The number of this disk and of the disk where the directory starts, both 0. The entry count
    // then follows twice, for this disk and in total.
    appendLE(archive, 0, 4);
    appendLE(archive, static_cast<std::uint32_t>(entries.size()), 2);
    appendLE(archive, static_cast<std::uint32_t>(entries.size()), 2);
    appendLE(archive, static_cast<std::uint32_t>(directory.size()), 4);
    appendLE(archive, directoryStart, 4);
    appendLE(archive, 0, 2);
    return archive;
}

// An entry as the archive stores it.
struct StoredForm {
    std::string name;
    uLong dosDate = 0;
    uLong crc = 0;
    int method = 0;
    // The data as it lies in the file, still compressed if the method is deflate.
    std::string stored;
    // Compares every field, so equal forms mean that an entry was copied without being
    // recompressed or redated. Its place in the archive is not part of the form.
    bool operator==(const StoredForm&) const = default;
};

std::vector<StoredForm> storedForms(const fs::path& file) {
    std::vector<StoredForm> forms;
    unzFile archive = unzOpen64(file.c_str());
    // EXPECT_ rather than ASSERT_, because this function returns a value.
    EXPECT_NE(archive, nullptr);
    for (int status = unzGoToFirstFile(archive); status == UNZ_OK; status = unzGoToNextFile(archive)) {
        char name[256] = {};
        unz_file_info64 info{};
        unzGetCurrentFileInfo64(archive, &info, name, sizeof(name), nullptr, 0, nullptr, 0);
        StoredForm form{name, info.dosDate, info.crc, 0,
                        std::string(static_cast<std::size_t>(info.compressed_size), '\0')};
        int level = 0;
        // The final 1 opens the entry raw: reading then yields compressed_size bytes without
        // inflating them, and the method is reported through `form.method`.
        EXPECT_EQ(unzOpenCurrentFile2(archive, &form.method, &level, 1), UNZ_OK);
        EXPECT_EQ(unzReadCurrentFile(archive, form.stored.data(), static_cast<unsigned>(form.stored.size())),
                  static_cast<int>(form.stored.size()));
        unzCloseCurrentFile(archive);
        forms.push_back(std::move(form));
    }
    unzClose(archive);
    return forms;
}

// Returns the entry's uncompressed contents, where storedForms gives the bytes as stored.
std::string readSplicedEntry(const fs::path& file, const std::string& name) {
    ZipReader reader(file, {"zip"});
    const auto bytes = reader.read(name, 1 << 20);
    return {bytes.begin(), bytes.end()};
}

TEST(ZipSplicer, KeepingEveryEntryOfAPlainArchiveReproducesItByteForByte) {
    TempDir folder;
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> write;
    };
    const Case cases[] = {
        {"minizip",
         [](const fs::path& file) {
             ZipWriter writer(file);
             for (const char* name : {"document.json", "pages/P1.json", "images/photo.png"}) {
                 const std::string text = std::string(name) + " holds this";
                 writer.addEntry(name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
             }
             writer.finish();
         }},
        {"descriptors", [](const fs::path& file) { writeFile(file, descriptorArchive()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path source = folder / (std::string(c.name) + ".zip");
        const fs::path target = folder / (std::string(c.name) + "-spliced.zip");
        c.write(source);
        writeFile(target, "");
        const auto splicer = ZipSplicer::open(source);
        ASSERT_NE(splicer, nullptr);
        ZipReader reader(source, {"zip"});
        // The entries are kept in the order the reader lists them; another order would move them
        // and change the offsets, and the files could not be equal.
        for (const ZipEntryInfo& entry : reader.entries()) {
            splicer->keep(entry.name);
        }
        splicer->writeTo(target);
        EXPECT_EQ(readFile(target), readFile(source));
    }
}

TEST(ZipSplicer, CopiesIntoAnotherFileSystem) {
    // The kernel copies only within one file system; across two the bytes go through
    // a buffer instead.
    TempDir folder;
    std::error_code error;
    const fs::path shared = "/dev/shm";
    if (!fs::is_directory(shared, error)) {
        GTEST_SKIP() << "no /dev/shm";
    }
    struct stat here {};
    struct stat there {};
    // Different device numbers prove that the copy really crosses file systems; otherwise the test
    // would not exercise the buffer.
    if (::stat(folder.path().c_str(), &here) != 0 || ::stat(shared.c_str(), &there) != 0 ||
        here.st_dev == there.st_dev) {
        GTEST_SKIP() << "/dev/shm is on the temporary folder's file system";
    }
    const fs::path source = folder / "source.zip";
    writeSpliceFixture(source, {{"a.txt", "first"}, {"b.bin", std::string(200'000, 'b')}});
    std::string pattern = (shared / "plimo-splice-XXXXXX").string();
    // mkstemp replaces the X's in `pattern` and creates the file. Only the name is needed, so the
    // descriptor is closed at once.
    const int fd = mkstemp(pattern.data());
    ASSERT_GE(fd, 0);
    ::close(fd);
    const fs::path target = pattern;
    const auto splicer = ZipSplicer::open(source);
    ASSERT_NE(splicer, nullptr);
    splicer->keep("b.bin");
    splicer->keep("a.txt");
    splicer->writeTo(target);
    const auto forms = storedForms(target);
    // The target lies outside `folder`, so it is removed here, once its forms are in memory.
    fs::remove(target);
    const auto before = storedForms(source);
    // b.bin was kept first, so the source's second entry now leads.
    EXPECT_EQ(forms, (std::vector<StoredForm>{before[1], before[0]}));
}

TEST(ZipSplicer, KeptEntriesStayAsStoredAndNewOnesReadBack) {
    TempDir folder;
    const fs::path source = folder / "source.zip";
    const fs::path target = folder / "target.zip";
    writeSpliceFixture(source, {{"stored.txt", "kept as stored"},
                                {"pages/old.json", R"({"layers": ["old"]})"},
                                {"images/photo.png", std::string(5000, 'p')},
                                {"pages/next.json", R"({"layers": []})"}});
    // The old content is over 100,000 bytes long, so a writeTo that did not cut the file would
    // leave dots behind the new archive's end.
    writeFile(target, "not yet an archive, and longer than the new one will be" + std::string(100'000, '.'));

    const auto splicer = ZipSplicer::open(source);
    ASSERT_NE(splicer, nullptr);
    const std::string changed = R"({"layers": ["new", "newer"]})";
    splicer->keep("stored.txt");
    // The name exists in the source too, but it is added instead of kept, so the target holds only
    // the new contents.
    splicer->add("pages/old.json", std::span(reinterpret_cast<const std::uint8_t*>(changed.data()), changed.size()), 1);
    splicer->keep("pages/next.json");  // another order than the source's
    splicer->keep("images/photo.png");
    splicer->writeTo(target);

    ZipReader reader(target, {"zip"});
    std::vector<std::string> names;
    for (const ZipEntryInfo& entry : reader.entries()) {
        names.push_back(entry.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"stored.txt", "pages/old.json", "pages/next.json", "images/photo.png"}));
    EXPECT_EQ(readSplicedEntry(target, "pages/old.json"), changed);
    EXPECT_EQ(readSplicedEntry(target, "images/photo.png"), std::string(5000, 'p'));
    // Kept entries keep their date, method and stored bytes; the new one is deflated.
    const auto before = storedForms(source);
    const auto after = storedForms(target);
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[0], before[0]);
    // The indices cross because pages/next.json was kept before images/photo.png.
    EXPECT_EQ(after[2], before[3]);
    EXPECT_EQ(after[3], before[2]);
    EXPECT_EQ(after[1].method, Z_DEFLATED);
}

TEST(ZipSplicer, DeclinesArchivesItCannotSplice) {
    TempDir folder;
    const fs::path plain = folder / "plain.zip";
    writeSpliceFixture(plain, {{"a.txt", "a"}, {"b.txt", "b"}});
    const std::string bytes = readFile(plain);
    struct Case {
        const char* name;
        std::string contents;
    };
    // The ten bytes in front shift every entry away from its recorded offset: the first is
    // recorded at 0 but lies at 10. The trailing text follows the end record and its comment.
    const Case cases[] = {
        {"BytesBeforeTheFirstEntry", "#!/bin/sh\n" + bytes},
        {"BytesAfterTheEnd", bytes + "trailing"},
        {"NotAnArchive", "just text"},
        {"Empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder / (std::string(c.name) + ".zip");
        writeFile(file, c.contents);
        EXPECT_EQ(ZipSplicer::open(file), nullptr);
    }
    // A missing file gives null as well, not an exception.
    EXPECT_EQ(ZipSplicer::open(folder / "missing.zip"), nullptr);
    // The unaltered archive opens, so its own comment at the end is no reason to decline; the
    // added bytes are.
    EXPECT_NE(ZipSplicer::open(plain), nullptr);
}

TEST(ZipSplicer, KeepingAnEntryTheSourceLacksIsRefused) {
    TempDir folder;
    const fs::path source = folder / "source.zip";
    writeSpliceFixture(source, {{"a.txt", "a"}});
    const auto splicer = ZipSplicer::open(source);
    ASSERT_NE(splicer, nullptr);
    // The refusal comes from keep itself, before writeTo is called for any target.
    EXPECT_THROW(splicer->keep("b.txt"), ZipRefusal);
}

}  // namespace
}  // namespace plimo
