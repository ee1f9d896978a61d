// A multipart/form-data body (RFC 7578) built in memory: text fields and files,
// in memory or read from disk as the body is made.
// Plain value; not shared between threads.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plimo {

class MultipartForm {
public:
    // Rewrites a file part's bytes where they lie: from `from` to the end of
    // `body`, which it may lengthen or shorten.
    using Filter = std::function<void(std::string& body, std::size_t from)>;
    // A filter that also looks at the file's bytes while they are read, a piece at
    // a time, each while it is fresh in the processor's caches.
    struct PieceFilter {
        // Called after each piece with all of the file's bytes read so far; the
        // last call has all of them. May be empty.
        std::function<void(std::string_view readSoFar)> read;
        // As Filter, once all are read; answers whether it changed any byte.
        std::function<bool(std::string& body, std::size_t from)> rewrite;
    };

    // A form with a random boundary.
    MultipartForm();

    // Adds a field. Names and file names must not hold quotes or line breaks; they
    // come from our own code, never from outside.
    void addField(std::string_view name, std::string value);
    void addFile(std::string_view name, std::string_view fileName, std::string_view contentType, std::string data);
    // Adds a file whose bytes are the contents of the file at `path`, read when the
    // body is made, straight into their place in it, and passed through `filter`
    // there when one is given. The part is left out when the file cannot be read.
    void addFileFromDisk(std::string_view name, std::string_view fileName, std::string_view contentType,
                         std::filesystem::path path, Filter filter = {});
    void addFileFromDisk(std::string_view name, std::string_view fileName, std::string_view contentType,
                         std::filesystem::path path, PieceFilter filter);

    // "multipart/form-data; boundary=...", for the body last made: ask after body().
    std::string contentType() const;
    // The whole body, closing delimiter included, made in the memory of `memory`:
    // its contents are overwritten, so passing the last body back reuses its pages
    // without clearing them. When the boundary occurs in a part, a fresh one takes
    // its place.
    std::string body(std::string memory = {});

private:
    struct Part {
        std::string headers;
        std::string data;
        std::optional<std::filesystem::path> file;  // the data's file, when read from disk
        PieceFilter filter;
    };
    std::string boundary_;
    std::vector<Part> parts_;
};

}  // namespace plimo
