// A multipart/form-data body (RFC 7578) built in memory: text fields and files.
// Plain value; not shared between threads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plimo {

class MultipartForm {
public:
    // A form with a random boundary.
    MultipartForm();

    // Adds a field. Names and file names must not hold quotes or line breaks; they
    // come from our own code, never from outside.
    void addField(std::string_view name, std::string value);
    void addFile(std::string_view name, std::string_view fileName, std::string_view contentType, std::string data);

    // "multipart/form-data; boundary=...".
    std::string contentType() const;
    // The whole body, closing delimiter included, made once: the parts' data moves
    // into it. A boundary that occurs in a part is replaced by a fresh one first.
    std::string body();

private:
    struct Part {
        std::string headers;
        std::string data;
    };
    std::string boundary_;
    std::vector<Part> parts_;
};

}  // namespace plimo
