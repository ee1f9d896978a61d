// A temporary folder for one benchmark program's files, made on first use and
// removed with everything in it when the program exits.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace plimo::bench {

inline const std::filesystem::path& benchFolder() {
    struct Folder {
        Folder() {
            std::string pattern = (std::filesystem::temp_directory_path() / "plimo-bench-XXXXXX").string();
            if (mkdtemp(pattern.data()) == nullptr) {
                std::abort();  // no folder, no meaningful measurement
            }
            path = pattern;
        }
        ~Folder() {
            std::error_code ignored;  // a leftover temporary folder is harmless
            std::filesystem::remove_all(path, ignored);
        }
        std::filesystem::path path;
    };
    static const Folder folder;
    return folder.path;
}

}  // namespace plimo::bench
