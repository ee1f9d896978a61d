// Small pieces that the stand-in's catalogue files share: permission lists by
// role, the SHA-1 of file bytes, and space ids as the wire carries them.
#pragma once

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

namespace plimo::test {

inline nlohmann::json spacePermissions(const std::string& role) {
    if (role == "owner" || role == "admin") {
        return {"create_kit",       "delete",      "edit",        "invite_user",     "revoke_invitation",
                "change_user_role", "remove_user", "remove_self", "manage_resources"};
    }
    return {"create_kit", "remove_self"};
}

inline nlohmann::json kitPermissions(const std::string& role) {
    if (role == "admin") {
        return {"view",
                "manage",
                "edit",
                "delete",
                "view_all_content",
                "manage_sharelinks",
                "change_member_role",
                "change_own_status",
                "edit_content"};
    }
    return {"view", "edit", "view_all_content", "change_own_status", "edit_content"};
}

inline std::string sha1Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha1(), nullptr);
    std::string hex;
    char buffer[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(buffer, sizeof buffer, "%02x", digest[i]);
        hex += buffer;
    }
    return hex;
}

// The spaces' ids are numbers on the wire.
inline nlohmann::json spaceIDJSON(const std::string& spaceID) { return std::stoll(spaceID); }

}  // namespace plimo::test
