/*
 * Gives InternalError values their names and their platform error category, both from one table
 * indexed by case number.
 */
#include "PlimoCore/Errors/InternalError.hpp"

#include "PlimoCore/Errors/CaseNumberCategory.hpp"

namespace plimo {
namespace {

const CaseNumberCategory<10>& errorCategory() {
    // A case added to the enumeration needs its name at the same position here: fileWriteError is
    // case 7 and reads row 7.
    static const CaseNumberCategory<10> instance(
        "plimo.InternalError",
        {"unknown", "invalidFile", "localAssetFileRemoved", "unsupportedFileTypeSketch", "unsupportedFileTypeAI",
         "unsupportedFileTypePSD", "resourceImmutable", "fileWriteError", "fileTooBig", "invalidAssetDimensions"});
    return instance;
}

}  // namespace

std::string_view caseName(InternalError error) { return errorCategory().caseName(static_cast<int>(error)); }

const std::error_category& internalErrorCategory() { return errorCategory(); }

}  // namespace plimo
