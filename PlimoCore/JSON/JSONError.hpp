// The error of the framework's JSON reading and writing: malformed or too deeply
// nested text, a value that has no JSON form, or a value that cannot be written.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace plimo {

class JSONError : public std::runtime_error {
public:
    // `codingPath` names where in the tree the fault sits: object keys, and array
    // indexes as decimal text, outermost first; empty for the top level.
    explicit JSONError(const std::string& message, std::vector<std::string> codingPath = {})
        : std::runtime_error(message), codingPath_(std::move(codingPath)) {}

    const std::vector<std::string>& codingPath() const { return codingPath_; }

private:
    std::vector<std::string> codingPath_;
};

}  // namespace plimo
