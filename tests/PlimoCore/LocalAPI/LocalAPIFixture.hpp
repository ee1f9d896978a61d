// A running local API on a free loopback port over a KitFixture's signed-in
// session (kit "K1" of space "S1", active, granting "view,edit_content", with its
// draft), with one-line requests that carry the right Host and token, and answers
// read back as JSON. XDG_RUNTIME_DIR points into the test's folder, so the token
// file is the test's own.
#pragma once

#include <map>
#include <string>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "tests/support/KitFixture.hpp"

namespace plimo::test {

class LocalAPIFixture : public KitFixture {
protected:
    struct Answer {
        int status = 0;  // 0: no answer at all (connection refused or dropped)
        nlohmann::json body;
        httplib::Headers headers;
    };

    LocalAPIFixture();
    ~LocalAPIFixture() override;

    // Sends a request with Host "127.0.0.1:<port>" and the token; `headers` are
    // added (a "Host" given there replaces the default), `omit` names headers left out.
    Answer request(const std::string& method, const std::string& path, const std::string& body = "",
                   const httplib::Headers& headers = {}, const std::vector<std::string>& omit = {});
    // Sends a POST's head announcing a body of `length` bytes and none of the body,
    // then reads the answer. The server skips an oversized body before it answers,
    // within its read time-out; a loaded machine can take longer than that to push
    // 16 MiB through, so a test of the limit does not send the bytes (the answer then
    // comes when the time-out ends).
    Answer announceBody(const std::string& path, std::size_t length);
    Answer get(const std::string& path) { return request("GET", path); }
    Answer post(const std::string& path, const nlohmann::json& body) { return request("POST", path, body.dump()); }

    // The result of a success answer, or the error object of a failure, for tables.
    static nlohmann::json outcome(const Answer& answer);
    // {"code", "title"} of a failure answer.
    static nlohmann::json failure(const Answer& answer);

    // An active kit row of `kitID` in a new space `spaceID` with its active draft.
    std::shared_ptr<ScopeKit> otherKit(const std::string& spaceID, const std::string& kitID,
                                       const std::string& permissions = "view");
    // A design-tool symbol in `version` known to the plug-in as `syncID`.
    std::shared_ptr<Item> symbol(KitVersion& version, const std::string& id, const std::string& syncID,
                                 const std::shared_ptr<Section>& section = nullptr,
                                 AssetType type = AssetType::skSymbol);

    // Saves the main context so the background context, where routes run, sees it.
    void commit() { main().save(); }
    // The token that the running server wrote to its token file.
    static std::string currentToken();

    int port = 0;
    std::string token;
};

}  // namespace plimo::test
