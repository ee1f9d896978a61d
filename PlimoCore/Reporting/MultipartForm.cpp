#include "PlimoCore/Reporting/MultipartForm.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "Platform/Files/FileSystem.hpp"
#include "PlimoCore/Utilities/UUID.hpp"

namespace plimo {
namespace {

// Room kept after a file read from disk, so the text that follows it does not
// make the body move to a larger buffer.
constexpr std::size_t kHeadroomAfterFile = 16 * 1024;
// A file is read this much at a time and each piece searched for the boundary
// while it is still in the processor's second-level cache.
constexpr std::size_t kPieceBytes = 256 * 1024;

#if defined(__x86_64__) && defined(__GNUC__)
#define PLIMO_FORM_AVX2 1
// Looks for `part` (two bytes or more) in `text` at the places from `from` on where
// its first and its last byte both stand, sixty-four places at a time while as many
// are left, on processors with AVX2; `from` is then where it stopped.
__attribute__((target("avx2"))) bool holdsFromSixtyFourAtATime(std::string_view text, std::string_view part,
                                                               std::size_t& from) {
    const std::size_t lastAt = part.size() - 1;
    const __m256i first = _mm256_set1_epi8(part.front());
    const __m256i last = _mm256_set1_epi8(part.back());
    for (; from + lastAt + 64 <= text.size(); from += 64) {
        const char* at = text.data() + from;
        const __m256i low = _mm256_and_si256(
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), first),
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + lastAt)), last));
        const __m256i high = _mm256_and_si256(
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32)), first),
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32 + lastAt)), last));
        // One test for both halves: most of a text has neither byte pair.
        if (_mm256_testz_si256(_mm256_or_si256(low, high), _mm256_or_si256(low, high)) != 0) {
            continue;
        }
        auto mask = static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(low))) |
                    static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(high))) << 32;
        for (; mask != 0; mask &= mask - 1) {
            const std::size_t start = from + static_cast<std::size_t>(__builtin_ctzll(mask));
            if (std::memcmp(text.data() + start + 1, part.data() + 1, lastAt - 1) == 0) {
                return true;
            }
        }
    }
    return false;
}
#endif

// Whether `part` occurs in `text`. A boundary's first and last bytes rarely stand
// at its distance in a log, so most of a large text is passed over in wide steps.
bool holds(std::string_view text, std::string_view part) {
    std::size_t from = 0;
#if defined(PLIMO_FORM_AVX2)
    static const bool hasAVX2 = __builtin_cpu_supports("avx2");
    if (hasAVX2 && part.size() >= 2 && holdsFromSixtyFourAtATime(text, part, from)) {
        return true;
    }
#endif
    const std::string_view rest = text.substr(from);
    return ::memmem(rest.data(), rest.size(), part.data(), part.size()) != nullptr;
}

// Always of one length, so a boundary is replaced in place.
std::string newBoundary() {
    std::string uuid = newUUIDString();
    std::erase(uuid, '-');
    return "plimo-form-" + uuid;
}

std::string fileHeaders(std::string_view name, std::string_view fileName, std::string_view contentType) {
    return "Content-Disposition: form-data; name=\"" + std::string(name) + "\"; filename=\"" + std::string(fileName) +
           "\"\r\nContent-Type: " + std::string(contentType) + "\r\n";
}

}  // namespace

MultipartForm::MultipartForm() : boundary_(newBoundary()) {}

void MultipartForm::addField(std::string_view name, std::string value) {
    parts_.push_back({.headers = "Content-Disposition: form-data; name=\"" + std::string(name) + "\"\r\n",
                      .data = std::move(value),
                      .file = std::nullopt,
                      .filter = {}});
}

void MultipartForm::addFile(std::string_view name, std::string_view fileName, std::string_view contentType,
                            std::string data) {
    parts_.push_back({.headers = fileHeaders(name, fileName, contentType),
                      .data = std::move(data),
                      .file = std::nullopt,
                      .filter = {}});
}

void MultipartForm::addFileFromDisk(std::string_view name, std::string_view fileName, std::string_view contentType,
                                    std::filesystem::path path, Filter filter) {
    PieceFilter pieces;
    if (filter) {
        // Whether it changed anything is not known: the body is searched again.
        pieces.rewrite = [filter = std::move(filter)](std::string& body, std::size_t from) {
            filter(body, from);
            return true;
        };
    }
    addFileFromDisk(name, fileName, contentType, std::move(path), std::move(pieces));
}

void MultipartForm::addFileFromDisk(std::string_view name, std::string_view fileName, std::string_view contentType,
                                    std::filesystem::path path, PieceFilter filter) {
    parts_.push_back({.headers = fileHeaders(name, fileName, contentType),
                      .data = {},
                      .file = std::move(path),
                      .filter = std::move(filter)});
}

std::string MultipartForm::contentType() const { return "multipart/form-data; boundary=" + boundary_; }

std::string MultipartForm::body(std::string memory) {
    std::string body = std::move(memory);
    // body[0, length) is made; the old bytes after it are overwritten as it grows,
    // so a large file lands in its place in one read, neither moved nor zeroed.
    std::size_t length = 0;
    std::vector<std::size_t> boundaries;                     // where the boundary is written
    std::vector<std::pair<std::size_t, std::size_t>> datas;  // where each part's data lies
    // A random boundary in the data is all but impossible; it is looked for all the
    // same, since a log may hold anything.
    bool boundaryInData = false;
    const auto put = [&](std::string_view text) {
        if (body.size() < length + text.size()) {
            body.resize(length + text.size());
        }
        std::copy(text.begin(), text.end(), body.begin() + static_cast<std::ptrdiff_t>(length));
        length += text.size();
    };
    const auto putBoundary = [&] {
        put("--");
        boundaries.push_back(length);
        put(boundary_);
    };
    for (const Part& part : parts_) {
        const std::size_t partBegin = length;
        putBoundary();
        put("\r\n");
        put(part.headers);
        put("\r\n");
        const std::size_t dataBegin = length;
        if (!part.file) {
            put(part.data);
            boundaryInData = boundaryInData || holds(part.data, boundary_);
        } else {
            // Each piece is searched from far enough back to find a boundary that
            // begins in the piece before it.
            std::size_t searched = dataBegin;
            bool inPart = false;
            const auto onPiece = [&](std::size_t end) {
                const std::size_t from = std::max(dataBegin, searched - std::min(searched, boundary_.size() - 1));
                inPart = inPart || holds(std::string_view(body).substr(from, end - from), boundary_);
                searched = end;
                if (part.filter.read) {
                    part.filter.read(std::string_view(body).substr(dataBegin, end - dataBegin));
                }
            };
            if (!readFileInto(*part.file, body, dataBegin, kHeadroomAfterFile, kPieceBytes, onPiece)) {
                length = partBegin;  // an unreadable file leaves no trace
                boundaries.pop_back();
                continue;
            }
            if (part.filter.rewrite && part.filter.rewrite(body, dataBegin)) {
                inPart = holds(std::string_view(body).substr(dataBegin), boundary_);
            }
            boundaryInData = boundaryInData || inPart;
            length = body.size();
        }
        datas.emplace_back(dataBegin, length);
        put("\r\n");
    }
    putBoundary();
    put("--\r\n");
    body.resize(length);
    const auto inData = [&](const std::pair<std::size_t, std::size_t>& data) {
        return holds(std::string_view(body).substr(data.first, data.second - data.first), boundary_);
    };
    while (boundaryInData) {
        boundary_ = newBoundary();
        for (const std::size_t at : boundaries) {
            body.replace(at, boundary_.size(), boundary_);
        }
        boundaryInData = std::any_of(datas.begin(), datas.end(), inData);
    }
    return body;
}
}  // namespace plimo
