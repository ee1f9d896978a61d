#include "PlimoCore/Reporting/MultipartForm.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Platform/Files/FileSystem.hpp"
#include "PlimoCore/Utilities/UUID.hpp"

namespace plimo {
namespace {

// Room kept after a file read from disk, so the text that follows it does not
// make the body move to a larger buffer.
constexpr std::size_t kHeadroomAfterFile = 16 * 1024;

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
        } else if (readFileInto(*part.file, body, dataBegin, kHeadroomAfterFile)) {
            if (part.filter) {
                part.filter(body, dataBegin);
            }
            length = body.size();
        } else {
            length = partBegin;  // an unreadable file leaves no trace
            boundaries.pop_back();
            continue;
        }
        datas.emplace_back(dataBegin, length);
        put("\r\n");
    }
    putBoundary();
    put("--\r\n");
    body.resize(length);
    // A random boundary in the data is all but impossible; checked all the same,
    // since a log may hold anything.
    const auto inData = [&](const std::pair<std::size_t, std::size_t>& data) {
        return ::memmem(body.data() + data.first, data.second - data.first, boundary_.data(), boundary_.size()) !=
               nullptr;
    };
    while (std::any_of(datas.begin(), datas.end(), inData)) {
        boundary_ = newBoundary();
        for (const std::size_t at : boundaries) {
            body.replace(at, boundary_.size(), boundary_);
        }
    }
    return body;
}

}  // namespace plimo
