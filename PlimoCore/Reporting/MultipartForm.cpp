#include "PlimoCore/Reporting/MultipartForm.hpp"

#include <algorithm>

#include "PlimoCore/Utilities/UUID.hpp"

namespace plimo {
namespace {

std::string newBoundary() {
    std::string uuid = newUUIDString();
    std::erase(uuid, '-');
    return "plimo-form-" + uuid;
}

}  // namespace

MultipartForm::MultipartForm() : boundary_(newBoundary()) {}

void MultipartForm::addField(std::string_view name, std::string_view value) {
    parts_.push_back({"Content-Disposition: form-data; name=\"" + std::string(name) + "\"\r\n", std::string(value)});
}

void MultipartForm::addFile(std::string_view name, std::string_view fileName, std::string_view contentType,
                            std::string_view data) {
    parts_.push_back({"Content-Disposition: form-data; name=\"" + std::string(name) + "\"; filename=\"" +
                          std::string(fileName) + "\"\r\nContent-Type: " + std::string(contentType) + "\r\n",
                      std::string(data)});
}

std::string MultipartForm::contentType() const { return "multipart/form-data; boundary=" + boundary_; }

std::string MultipartForm::body() {
    // A random boundary in the data is all but impossible; checked all the same,
    // since a log may hold anything.
    while (std::any_of(parts_.begin(), parts_.end(),
                       [&](const Part& part) { return part.data.find(boundary_) != std::string::npos; })) {
        boundary_ = newBoundary();
    }
    std::size_t size = 0;
    for (const Part& part : parts_) {
        size += part.headers.size() + part.data.size() + boundary_.size() + 8;
    }
    std::string body;
    body.reserve(size + boundary_.size() + 8);
    for (const Part& part : parts_) {
        body.append("--").append(boundary_).append("\r\n");
        body.append(part.headers).append("\r\n");
        body.append(part.data).append("\r\n");
    }
    body.append("--").append(boundary_).append("--\r\n");
    return body;
}

}  // namespace plimo
