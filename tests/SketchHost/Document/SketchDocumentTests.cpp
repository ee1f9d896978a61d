/*
 * Checks opening, editing and saving of documents against real archives on disk. A typical test
 * writes the sample, opens it, changes the model, saves, and then reopens the result or compares
 * its entries. Comparisons work at two levels: inflated bytes show that content survived, while
 * stored bytes and headers show that an entry was copied without being compressed again. Refusals
 * are driven by a table of archives, each paired with the entry and reason the exception must
 * carry, and by a second set that passes custom limits.
 */
#include "SketchHost/Document/SketchDocument.hpp"

#include <csignal>

#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include "Platform/Archive/ZipReader.hpp"
#include "Platform/Archive/ZipSplicer.hpp"
#include "tests/SketchHost/Document/SketchArchive.hpp"
#include "tests/support/TempDir.hpp"

namespace sk {
namespace {

using plimo::test::readFile;
using plimo::test::TempDir;
using test::ArchiveEntry;

// The inflated bytes of every entry, in stored order, to compare documents whole.
std::vector<std::pair<std::string, std::string>> documentEntryBytes(const std::filesystem::path& file) {
    plimo::ZipReader reader(file, {"sketch"});
    std::vector<std::pair<std::string, std::string>> entries;
    for (const plimo::ZipEntryInfo& entry : reader.entries()) {
        const auto bytes = reader.read(entry.name, 1 << 30);
        entries.emplace_back(entry.name, std::string(bytes.begin(), bytes.end()));
    }
    return entries;
}

// Inflates the whole archive on each call and picks one entry. An absent entry gives the same
// empty string as an entry with no bytes.
std::string entryText(const std::filesystem::path& file, const std::string& name) {
    for (const auto& [entry, bytes] : documentEntryBytes(file)) {
        if (entry == name) {
            return bytes;
        }
    }
    return "";
}

// Deflated bytes of `size` zeros, as a raw entry's data.
std::string deflatedZeros(std::size_t size) {
    z_stream stream{};
    // Negative window bits select raw deflate, with no zlib header or trailer, which is the form a
    // zip entry holds.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    const std::string zeros(1 << 20, '\0');
    std::string out;
    std::vector<char> buffer(1 << 16);
    for (std::size_t fed = 0; fed < size;) {
        // The same 1 MiB block is fed again and again, so 200 MiB of input never sits in memory.
        // For a size of 1000 there is a single piece of 1000 bytes, already flushed with Z_FINISH.
        const std::size_t piece = std::min(zeros.size(), size - fed);
        fed += piece;
        // deflate advances next_in, so it goes back to the start of the block for every piece. The
        // cast is needed because zlib declares the pointer non-const, though it only reads from
        // it.
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        stream.avail_in = static_cast<uInt>(piece);
        const int flush = fed == size ? Z_FINISH : Z_NO_FLUSH;
        // A completely filled buffer means deflate may hold more output, so it is called again
        // until it leaves room. Stopping earlier would lose compressed bytes or the end of the
        // stream.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
            stream.avail_out = static_cast<uInt>(buffer.size());
            deflate(&stream, flush);
            out.append(buffer.data(), buffer.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

class SketchDocumentTest : public testing::Test {
protected:
    // Calls with different names give separate archives with equal content; a repeated name
    // overwrites the earlier file.
    std::filesystem::path sample(const std::string& name = "sample.sketch") {
        const auto file = folder / name;
        test::writeArchive(file, test::sampleDocumentEntries());
        return file;
    }
    TempDir folder;
};

TEST_F(SketchDocumentTest, OpensPagesLayersStylesAndPluginValues) {
    const auto document = SketchDocument::open(sample());
    ASSERT_EQ(document->pages().size(), 1u);
    EXPECT_EQ(document->pages()[0].name, "Page 1");
    std::vector<std::string> tree;
    for (const auto& layer : document->layers()) {
        // One '>' per level of depth, so the flat list shows nesting as well as order: T1 at depth
        // 1 becomes ">T1" and directly follows its group G1, while S1 is back at depth 0.
        tree.push_back(std::string(static_cast<std::size_t>(layer.depth), '>') + layer.objectID);
    }
    EXPECT_EQ(tree, (std::vector<std::string>{"G1", ">T1", "S1"}));
    ASSERT_EQ(document->symbolMasters().size(), 1u);
    EXPECT_EQ(document->symbolMasters()[0].name, "Button/Primary");
    EXPECT_EQ(document->layerStyles()[0]["name"], "Shadow");
    EXPECT_EQ(document->colorAssets()[0]["name"], "Brand");
    // This value comes from the sample's user.json, under its "document" object. The next line
    // asks for a plug-in that has stored nothing and expects an empty result, not an error.
    EXPECT_EQ(document->metadataForKey("com.plimoapp.kitid"), "K-legacy");
    EXPECT_TRUE(document->userInfo("com.plimoapp.plimo").empty());
}

// The images a plug-in draws layers with: the archive's other files, as stored,
// also after a save; never the JSON, which the model holds and may have changed.
TEST_F(SketchDocumentTest, GivesTheFilesBesideItsJSONAndNothingElse) {
    auto document = SketchDocument::open(sample());
    const auto bytes = [](const std::optional<std::vector<std::uint8_t>>& file) {
        return file ? std::string(file->begin(), file->end()) : std::string("(none)");
    };
    EXPECT_EQ(bytes(document->fileEntry("images/photo.png", 1024)), std::string("\x89PNG not really an image", 24));
    // The entry holds 24 bytes, so a limit of 8 yields no value at all rather than the first 8
    // bytes.
    EXPECT_EQ(bytes(document->fileEntry("images/photo.png", 8)), "(none)") << "larger than asked for";
    EXPECT_EQ(bytes(document->fileEntry("images/other.png", 1024)), "(none)");
    EXPECT_EQ(bytes(document->fileEntry("document.json", 1 << 20)), "(none)");
    EXPECT_EQ(bytes(document->fileEntry("pages/P1.json", 1 << 20)), "(none)");
    const auto saved = folder / "saved.sketch";
    document->select({"T1"});
    document->removeSelection();
    document->save(saved);
    EXPECT_EQ(bytes(document->fileEntry("images/photo.png", 1024)), std::string("\x89PNG not really an image", 24));
}

TEST_F(SketchDocumentTest, SavedChangesReopenAndEverythingElseSurvives) {
    const auto original = sample();
    // Taken before the document is opened, as the reference for every entry the edits must leave
    // alone.
    const auto before = documentEntryBytes(original);
    auto document = SketchDocument::open(original);
    document->select({"T1"});
    document->removeSelection();
    document->setUserValue("com.plimoapp.plimo", "connected_kit", {{"kit_uuid", "K1"}});
    const auto copy = folder / "copy.sketch";
    document->save(copy);

    const auto reopened = SketchDocument::open(copy);
    EXPECT_EQ(reopened->layer("T1"), nullptr);
    EXPECT_NE(reopened->layer("G1"), nullptr);
    EXPECT_EQ(reopened->userInfo("com.plimoapp.plimo")["connected_kit"]["kit_uuid"], "K1");
    const auto after = documentEntryBytes(copy);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].first, before[i].first);  // stored order kept
        // Removing T1 changes the page and setting the user value changes document.json. Because
        // user.json is still compared here, a plug-in value that ended up there would fail the
        // test.
        if (before[i].first != "document.json" && before[i].first != "pages/P1.json") {
            EXPECT_EQ(after[i].second, before[i].second) << before[i].first;
        }
    }
    // Unknown keys stay, in their places.
    const std::string text = entryText(copy, "document.json");
    EXPECT_LT(text.find("\"zzFutureKey\""), text.find("\"assets\""));
    EXPECT_NE(entryText(copy, "pages/P1.json").find("zUnknownKey"), std::string::npos);
    // Removing the value removes the key.
    auto again = SketchDocument::open(copy);
    // A null value means removal, so the key must be gone after reopening, not present with null.
    again->setUserValue("com.plimoapp.plimo", "connected_kit", nullptr);
    again->save();
    EXPECT_FALSE(SketchDocument::open(copy)->userInfo("com.plimoapp.plimo").contains("connected_kit"));
}

// Each entry as the archive stores it: name, date, checksum, method and stored bytes.
std::vector<std::string> storedEntryForms(const std::filesystem::path& file) {
    std::vector<std::string> forms;
    unzFile archive = unzOpen64(file.c_str());
    for (int status = unzGoToFirstFile(archive); status == UNZ_OK; status = unzGoToNextFile(archive)) {
        char name[256] = {};
        unz_file_info64 info{};
        unzGetCurrentFileInfo64(archive, &info, name, sizeof(name), nullptr, 0, nullptr, 0);
        int method = 0;
        int level = 0;
        // The final 1 opens the entry raw: reads return the compressed bytes as they lie in the
        // archive, and the method is reported through the out parameter. That makes a recompressed
        // entry visible even when its content is equal.
        unzOpenCurrentFile2(archive, &method, &level, 1);
        // Sized by the compressed size, since a raw read delivers that many bytes. The data may
        // contain zero bytes, which std::string keeps and compares by length.
        std::string stored(static_cast<std::size_t>(info.compressed_size), '\0');
        unzReadCurrentFile(archive, stored.data(), static_cast<unsigned>(stored.size()));
        unzCloseCurrentFile(archive);
        forms.push_back(std::string(name) + " " + std::to_string(info.dosDate) + " " + std::to_string(info.crc) + " " +
                        std::to_string(method) + " " + stored);
    }
    unzClose(archive);
    return forms;
}

TEST_F(SketchDocumentTest, SaveAfterOneChangeMatchesAFullRewriteAndCopiesTheRestVerbatim) {
    // The same document twice; the second with bytes before its first entry, which
    // the archive reader accepts but the splicer declines, so its save rewrites
    // every entry through the archive writer.
    const auto spliced = sample("spliced.sketch");
    const auto rewritten = folder / "rewritten.sketch";
    plimo::test::writeFile(rewritten, "prefix" + readFile(spliced));
    // These two assertions make sure that both ways of saving are really exercised. If the splicer
    // accepted the prefixed file, the comparison below would test one path against itself.
    ASSERT_NE(plimo::ZipSplicer::open(spliced), nullptr);
    ASSERT_EQ(plimo::ZipSplicer::open(rewritten), nullptr);
    // Must be read now, because the save in the loop overwrites this file.
    const auto before = storedEntryForms(spliced);

    for (const auto& file : {spliced, rewritten}) {
        auto document = SketchDocument::open(file);
        document->select({"T1"});
        document->removeSelection();
        document->save();
    }
    // Only inflated bytes are compared here: the two saves may compress or date entries
    // differently but must agree on names, order and content.
    EXPECT_EQ(documentEntryBytes(spliced), documentEntryBytes(rewritten));
    EXPECT_EQ(SketchDocument::open(spliced)->layer("T1"), nullptr);
    const auto after = storedEntryForms(spliced);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        // The trailing space ends the name within the form, so only this exact entry matches.
        // Removing T1 touches the page alone, hence even document.json has to come through with
        // its stored bytes unchanged.
        if (!before[i].starts_with("pages/P1.json ")) {
            EXPECT_EQ(after[i], before[i]);  // date and stored bytes as they were
        } else {
            EXPECT_NE(after[i], before[i]);
        }
    }
}

TEST_F(SketchDocumentTest, EmptyDocumentHasOnePageAndOpens) {
    const auto file = folder / "new.sketch";
    SketchDocument::writeEmpty(file);
    const auto document = SketchDocument::open(file);
    EXPECT_EQ(document->pages().size(), 1u);
    EXPECT_TRUE(document->layers().empty());
    // The file exists by now, and writeEmpty must refuse it rather than replace a document.
    EXPECT_THROW(SketchDocument::writeEmpty(file), std::runtime_error);
}

TEST_F(SketchDocumentTest, SelectionOfAnUnknownLayerChangesNothing) {
    auto document = SketchDocument::open(sample());
    document->select({"G1"});
    // S1 exists and comes first, yet it must not be selected: the whole list is accepted or the
    // previous selection stays.
    EXPECT_THROW(document->select({"S1", "nope"}), std::invalid_argument);
    EXPECT_EQ(document->selection(), std::vector<std::string>{"G1"});
    document->selectAll();
    EXPECT_EQ(document->selection(), (std::vector<std::string>{"G1", "T1", "S1"}));
}

TEST_F(SketchDocumentTest, SaveRefusesASymbolicLink) {
    const auto original = sample();
    auto document = SketchDocument::open(original);
    const auto link = folder / "link.sketch";
    std::filesystem::create_symlink(original, link);
    const std::string before = readFile(original);
    // The save must neither write through the link to its target nor replace the link with a
    // regular file; the two checks that follow cover both outcomes.
    EXPECT_THROW(document->save(link), std::runtime_error);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readFile(original), before);
}

TEST_F(SketchDocumentTest, SaveFailingMidwayLeavesTheOriginalByteForByte) {
    // A large incompressible entry makes the new archive pass a small file-size limit.
    std::vector<ArchiveEntry> entries = test::sampleDocumentEntries();
    // 4 MiB from a fixed-seed generator, so each run gets the same archive. Zeros would deflate to
    // a few kilobytes and the new file would never reach the limit.
    std::string noise(4 << 20, '\0');
    std::uint32_t state = 1;
    for (char& c : noise) {
        state = state * 1664525u + 1013904223u;
        // The top byte is used because the low bits of such a generator repeat after short
        // periods, which would let the data compress.
        c = static_cast<char>(state >> 24);
    }
    entries.push_back({"images/noise.bin", noise});
    const auto file = folder / "big.sketch";
    test::writeArchive(file, entries);
    const std::string before = readFile(file);
    const auto size = std::filesystem::file_size(file);

    // The file-size limit applies to a whole process, and a lowered hard limit cannot normally be
    // raised again. A child process keeps it away from the tests that follow.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ kills the process at the limit. When it is ignored, the write fails
        // with an error instead, which the save can report and clean up after.
        std::signal(SIGXFSZ, SIG_IGN);
        // Half the original's size: the noise dominates the archive, so the rewritten one is about
        // as large as before and hits the limit partway through.
        rlimit limit{static_cast<rlim_t>(size / 2), static_cast<rlim_t>(size / 2)};
        setrlimit(RLIMIT_FSIZE, &limit);
        int status = 3;
        try {
            auto document = SketchDocument::open(file);
            document->setUserValue("p", "k", 1);
            document->save();
            status = 0;
        } catch (const std::runtime_error&) {
            status = 1;
        }
        // Leaves without running destructors or exit handlers, so the child cannot run the
        // fixture's teardown on the folder it shares with the parent.
        _exit(status);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);  // the save reported its failure
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(plimo::test::listTree(folder.path()), std::set<std::string>{"big.sketch"});  // no temporary left
}

// The entries come from a function so that costly archives, such as the one with 200 MiB of
// deflated zeros, are built only when their own test runs and not while the table is set up.
struct HostileCase {
    const char* name;
    std::function<std::vector<ArchiveEntry>()> entries;
    std::string entry;   // named by the refusal
    std::string reason;  // a part of the reason
};

std::vector<ArchiveEntry> sampleWith(std::vector<ArchiveEntry> extra) {
    auto entries = test::sampleDocumentEntries();
    entries.insert(entries.end(), extra.begin(), extra.end());
    return entries;
}

// Replaces only the page's bytes. The entry keeps its position and its default declaredSize, so
// the new text is compressed normally with a truthful size and checksum.
std::vector<ArchiveEntry> sampleWithPage(std::string page) {
    auto entries = test::sampleDocumentEntries();
    for (auto& entry : entries) {
        if (entry.name == "pages/P1.json") {
            entry.bytes = std::move(page);
        }
    }
    return entries;
}

class HostileDocumentTest : public SketchDocumentTest, public testing::WithParamInterface<HostileCase> {};

TEST_P(HostileDocumentTest, IsRefusedWithItsReason) {
    const auto file = folder / "hostile.sketch";
    test::writeArchive(file, GetParam().entries());
    try {
        SketchDocument::open(file);
        FAIL() << "opened";
    } catch (const DocumentRefused& refused) {
        // The entry must match exactly, while the reason needs only to contain the expected part,
        // so its wording can grow. Any other exception type escapes this handler and fails the
        // test.
        EXPECT_EQ(refused.entry(), GetParam().entry);
        EXPECT_NE(refused.reason().find(GetParam().reason), std::string::npos) << refused.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Documents, HostileDocumentTest,
    testing::Values(
        HostileCase{"DotDot",
                    [] {
                        return sampleWith({{"../x", "x"}});
                    },
                    "../x", "\"..\""},
        HostileCase{"Absolute",
                    [] {
                        return sampleWith({{"/abs", "x"}});
                    },
                    "/abs", "absolute"},
        HostileCase{"Backslash",
                    [] {
                        return sampleWith({{"a\\b", "x"}});
                    },
                    "a\\b", "backslash"},
        HostileCase{"LongName",
                    [] {
                        // One character over the limit of 255.
                        return sampleWith({{std::string(256, 'n'), "x"}});
                    },
                    std::string(256, 'n'), "longer than 255"},
        HostileCase{"NameNotUTF8",
                    [] {
                        // The byte 0xFF occurs in no valid UTF-8 sequence.
                        return sampleWith({{"images/\xff.png", "x"}});
                    },
                    "images/\xff.png", "not UTF-8"},
        HostileCase{"TooManyEntries",
                    [] {
                        std::vector<ArchiveEntry> extra;
                        // These 10,000 entries come on top of the sample's seven, giving 10,007.
                        // The refusal concerns the archive as a whole, so the expected entry name
                        // is empty.
                        for (int i = 0; i < 10'000; ++i) {
                            extra.push_back({"images/" + std::to_string(i), ""});
                        }
                        return sampleWith(extra);
                    },
                    "", "more than 10000 entries"},
        HostileCase{"Duplicate",
                    [] {
                        return sampleWith({{"images/photo.png", "again"}});
                    },
                    "images/photo.png", "twice"},
        HostileCase{"TwoGigabytesDeclared",
                    [] {
                        // The data inflates to just 1000 bytes, but the header claims 2 GiB; the
                        // refusal has to come from the declared size. The LL suffix keeps the
                        // shift from overflowing a 32-bit int.
                        return sampleWith({{"images/huge.png", deflatedZeros(1000), 2LL << 30}});
                    },
                    "images/huge.png", "declared sizes"},
        HostileCase{"OneKilobyteDeclaredInflatingTo200MB",
                    [] {
                        auto entries = sampleWithPage("");
                        // Index 3 is the page in the sample's order. As a raw entry it records a
                        // CRC of 0, which the first 1024 zero bytes do not have, so reading up to
                        // the declared size ends in a checksum mismatch.
                        entries[3] = {"pages/P1.json", deflatedZeros(200 << 20), 1024};
                        return entries;
                    },
                    "pages/P1.json", "checksum"},  // inflating stops at the declared size
        HostileCase{"BrokenJSON", [] { return sampleWithPage("{\"_class\": \"page\", "); }, "pages/P1.json",
                    "broken JSON"},
        HostileCase{"TooDeep",
                    [] { return sampleWithPage("{\"a\":" + std::string(300, '[') + std::string(300, ']') + "}"); },
                    "pages/P1.json", "deeper than 256"},
        HostileCase{"SixtyMegabytePage",
                    [] { return sampleWithPage("{\"pad\": \"" + std::string(60 << 20, 'a') + "\"}"); }, "pages/P1.json",
                    "100:1"},
        HostileCase{"WrongVersion", [] { return test::sampleDocumentEntries(136); }, "meta.json", "version 136"},
        HostileCase{"MissingPage",
                    [] {
                        auto entries = test::sampleDocumentEntries();
                        // Erases the page at index 3 while document.json still refers to pages/P1,
                        // which is why the refusal names document.json and not the page.
                        entries.erase(entries.begin() + 3);
                        return entries;
                    },
                    "document.json", "names no entry"}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// Limits small enough to reach with a small page; each case passes one of them.
TEST_F(SketchDocumentTest, JSONPastWhatTheDocumentMayTakeIsRefusedWithTheLimitNamed) {
    std::string numbers = "[";
    for (int i = 0; i < 2000; ++i) {
        // The products modulo 10007 give scattered numbers (0, 7919, 5831, ...) instead of a
        // regular run that would compress strongly. The largest product, 1999 * 7919, fits in an
        // int.
        numbers += std::to_string(i * 7919 % 10007) + ",";
    }
    // Overwrites the comma left after the last number, closing the array as valid JSON; the texts
    // below end the same way.
    numbers.back() = ']';
    // Letters that do not compress past what the archive checks allow.
    std::string texts = "[";
    std::uint32_t seed = 1;
    for (int i = 0; i < 100; ++i) {
        texts += '"';
        // 100 strings of 20,000 letters make 2,000,000 characters: past the 1 MiB limit of the
        // memory case, yet far below the 64 MiB the other cases get.
        for (int letter = 0; letter < 20'000; ++letter) {
            seed = seed * 1664525u + 1013904223u;
            texts += static_cast<char>('a' + (seed >> 24) % 26);
        }
        texts += "\",";
    }
    texts.back() = ']';
    struct Case {
        const char* name;
        std::string page;
        DocumentLimits limits;
        std::string reason;
    };
    // The limits are nesting depth, number of values and bytes of memory, in that order. In each
    // row the other two are roomy enough that only the named one can be hit: the memory page, for
    // instance, holds little more than 100 values against 1000.
    const Case cases[] = {
        {"values", "{\"numbers\": " + numbers + "}", {256, 1000, 64 << 20}, "more than 1000 JSON values"},
        {"memory", "{\"texts\": " + texts + "}", {256, 1000, 1 << 20}, "more than 1 MB of memory"},
        {"depth", "{\"a\": [[[[[[[[[[1]]]]]]]]]]}", {8, 1000, 64 << 20}, "deeper than 8 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder / (std::string(c.name) + ".sketch");
        test::writeArchive(file, sampleWithPage(c.page));
        try {
            SketchDocument::open(file, c.limits);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "opened";
        } catch (const DocumentRefused& refused) {
            EXPECT_EQ(refused.entry(), "pages/P1.json");
            EXPECT_NE(refused.reason().find(c.reason), std::string::npos) << refused.what();
        }
    }
    // The same pages open within the usual limits.
    for (const Case& c : cases) {
        // Opens the files written by the first loop again, now with default limits. This shows
        // that the refusals above came from the small limits and not from a defect in the pages.
        const auto file = folder / (std::string(c.name) + ".sketch");
        EXPECT_NO_THROW(SketchDocument::open(file)) << c.name;
    }
}

// A repeated key keeps its first place and takes the last value, among the first
// keys of an object and among many.
TEST_F(SketchDocumentTest, ObjectsWithManyKeysReadAsTheParserWouldReadThem) {
    std::string page = R"({"_class": "page", "do_objectID": "P1", "name": "Page 1", "layers": [], "wide": {)";
    for (int i = 0; i < 100; ++i) {
        page += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
    }
    // Repeats one early and one late key after all 100, so the object has 102 members in the text
    // but must read as 100 keys.
    page += R"("k3": "early again", "k90": "late again"}})";
    const auto file = folder / "wide.sketch";
    test::writeArchive(file, sampleWithPage(page));
    auto document = SketchDocument::open(file);
    document->save(folder / "saved.sketch");  // the page is written as it was read
    const OrderedJSON wide = OrderedJSON::parse(entryText(folder / "saved.sketch", "pages/P1.json"))["wide"];
    std::vector<std::string> keys;
    for (const auto& [key, value] : wide.items()) {
        keys.push_back(key);
    }
    ASSERT_EQ(keys.size(), 100u);
    // The first and last keys show that the repeats were not moved to the end: k99 is still last
    // although k3 and k90 come after it in the text.
    EXPECT_EQ(keys.front(), "k0");
    EXPECT_EQ(keys.back(), "k99");
    EXPECT_EQ(wide["k3"], "early again");
    EXPECT_EQ(wide["k90"], "late again");
    // The neighbour of the repeated k90 keeps its own number, so the later value replaced the
    // right key.
    EXPECT_EQ(wide["k91"], 91);
}

// The plug-ins' own bookkeeping while a document opens: saved with the document,
// and no change for the user.
TEST_F(SketchDocumentTest, RewritingAValueChangesNothingAndAnUnmodifiedChangeIsStillSaved) {
    auto document = SketchDocument::open(sample());
    document->setUserValue("com.plimoapp.plimo", "first_version", 3);
    EXPECT_TRUE(document->modified());
    // Clears only the flag. The value set above stays in the model, and the save further down must
    // still write it.
    document->markUnmodified();
    EXPECT_FALSE(document->modified());
    document->setUserValue("com.plimoapp.plimo", "first_version", 3);
    // Removing a key that was never set counts as no change, just like writing an equal value.
    document->setUserValue("com.plimoapp.plimo", "missing", nullptr);
    EXPECT_FALSE(document->modified()) << "the same value again is no change";
    document->save();
    // save() without a path writes back to the file the document was opened from, here the
    // fixture's default name.
    EXPECT_EQ(SketchDocument::open(folder / "sample.sketch")->userInfo("com.plimoapp.plimo")["first_version"], 3);
    document->setUserValue("com.plimoapp.plimo", "first_version", nullptr);
    // Removing a value that does exist is a change, unlike the removal of the missing key above.
    EXPECT_TRUE(document->modified());
}

TEST(SketchDocumentRefusal, NotAnArchive) {
    TempDir folder;
    plimo::test::writeFile(folder / "junk.sketch", "not a zip");
    EXPECT_THROW(SketchDocument::open(folder / "junk.sketch"), DocumentRefused);
    // A file that does not exist is reported with the same exception type as one that is not a
    // zip, so callers can handle both in one place.
    EXPECT_THROW(SketchDocument::open(folder / "missing.sketch"), DocumentRefused);
}

}  // namespace
}  // namespace sk
