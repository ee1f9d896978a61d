// What a route of the stand-in cloud service answers: a result object, or an error
// that goes out in the error envelope. Shared by the stand-in's route files.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace plimo::test {

struct ErrorReply {
    int code = 0;
    std::string message;
    nlohmann::json recovery;
    int httpStatus = 0;  // 0: the status that fits the code
    // Further entries of the error object, such as "field_errors".
    nlohmann::json extra = nullptr;
};

struct Outcome {
    nlohmann::json result = nlohmann::json::object();
    std::optional<ErrorReply> error;

    static Outcome failure(int code, std::string message, nlohmann::json recovery = nullptr) {
        return {nlohmann::json::object(), ErrorReply{code, std::move(message), std::move(recovery), 0}};
    }
    // A refusal that names the form field at fault: "field_errors" holds
    // {field: [{"message": message}]}, as the service's sign-up answers.
    static Outcome fieldFailure(int code, const std::string& field, std::string message) {
        Outcome outcome = failure(code, message);
        outcome.error->extra = {{"field_errors", {{field, {{{"message", std::move(message)}}}}}}};
        return outcome;
    }
};

}  // namespace plimo::test
