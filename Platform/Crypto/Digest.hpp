// Message digests over OpenSSL: SHA-1 (file hashes, the service's content ids) and
// MD5 (legacy checksums). Results are raw bytes; hexString() gives the usual text.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace plimo {

// A digest computed piece by piece, for data that does not fit in memory at once.
// One thread at a time.
class Digest {
public:
    enum class Algorithm { sha1, md5 };

    explicit Digest(Algorithm algorithm);
    ~Digest();
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;

    void update(std::string_view bytes);
    // The raw digest; the object cannot be updated afterwards.
    std::string finish();

    // The raw digest of `bytes`.
    static std::string of(Algorithm algorithm, std::string_view bytes);
    // The raw digest of the file's contents, read in pieces. Throws
    // std::system_error when the file cannot be read.
    static std::string ofFile(Algorithm algorithm, const std::filesystem::path& path);

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

inline std::string sha1(std::string_view bytes) { return Digest::of(Digest::Algorithm::sha1, bytes); }
inline std::string md5(std::string_view bytes) { return Digest::of(Digest::Algorithm::md5, bytes); }

// Lower-case hexadecimal text of `bytes`.
std::string hexString(std::string_view bytes);

}  // namespace plimo
