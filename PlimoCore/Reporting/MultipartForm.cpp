#include "PlimoCore/Reporting/MultipartForm.hpp"

#include <algorithm>
#include <utility>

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

void MultipartForm::addField(std::string_view name, std::string value) {
    parts_.push_back({"Content-Disposition: form-data; name=\"" + std::string(name) + "\"\r\n", std::move(value)});
}

void MultipartForm::addFile(std::string_view name, std::string_view fileName, std::string_view contentType,
                            std::string data) {
    parts_.push_back({"Content-Disposition: form-data; name=\"" + std::string(name) + "\"; filename=\"" +
                          std::string(fileName) + "\"\r\nContent-Type: " + std::string(contentType) + "\r\n",
                      std::move(data)});
}

std::string MultipartForm::contentType() const { return "multipart/form-data; boundary=" + boundary_; }

std::string MultipartForm::body() {
    // A random boundary in the data is all but impossible; checked all the same,
    // since a log may hold anything.
    while (std::any_of(parts_.begin(), parts_.end(),
                       [&](const Part& part) { return part.data.find(boundary_) != std::string::npos; })) {
        boundary_ = newBoundary();
    }
    const auto delimiter = [&](const Part& part) { return "--" + boundary_ + "\r\n" + part.headers + "\r\n"; };
    // The text before and after the largest part: that part's memory becomes the
    // body when it has room for them, so a large file is moved once, not copied.
    const auto largest = std::max_element(parts_.begin(), parts_.end(),
                                          [](const Part& a, const Part& b) { return a.data.size() < b.data.size(); });
    std::string before;
    std::string after;
    for (auto part = parts_.begin(); part != parts_.end(); ++part) {
        if (part < largest) {
            before.append(delimiter(*part)).append(part->data).append("\r\n");
        } else if (part == largest) {
            before.append(delimiter(*part));
        } else {
            after.append(delimiter(*part)).append(part->data).append("\r\n");
        }
    }
    if (largest != parts_.end()) {
        after.insert(0, "\r\n");
    }
    after.append("--").append(boundary_).append("--\r\n");
    if (largest == parts_.end()) {
        return after;
    }
    std::string body = std::move(largest->data);
    body.reserve(before.size() + body.size() + after.size());
    body.insert(0, before);
    body.append(after);
    return body;
}

}  // namespace plimo
