#include "PlimoCore/Logging/BaseDestination.hpp"

#include <ctime>
#include <memory>
#include <thread>

#include <unicode/brkiter.h>
#include <unicode/utext.h>
#include <uuid/uuid.h>

#include "Platform/Dispatch/DispatchQueue.hpp"

#include "PlimoCore/Logging/LogRecord.hpp"

namespace plimo {
namespace {

std::string newUUIDString() {
    uuid_t uuid;
    uuid_generate(uuid);
    char text[37];
    uuid_unparse_upper(uuid, text);
    return text;
}

// Creating a break iterator loads ICU's rules, so each thread keeps its own.
icu::BreakIterator* characterIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return iterator.get();
}

}  // namespace

BaseDestination::BaseDestination(std::string identifier)
    : identifier_(identifier.empty() ? newUUIDString() : std::move(identifier)),
      queue_(DispatchQueue::make("logger-queue-" + identifier_)) {}

BaseDestination::~BaseDestination() = default;

bool BaseDestination::shouldLevelBeLogged(Logger::Level level, std::string_view, std::string_view) const {
    return static_cast<int>(level) >= static_cast<int>(minLevel());
}

void BaseDestination::send(const LogRecord& record) {
    const MutexLock lock(sendMutex_);
    write(record);
}

bool BaseDestination::sendBeforeExit(const LogRecord& record, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!sendMutex_.try_lock()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    write(record);
    sendMutex_.unlock();
    return true;
}

void BaseDestination::write(const LogRecord&) {}

std::string BaseDestination::formattedMessage(const LogRecord& record) const {
    const unsigned parts = options();
    std::string line(Logger::label(record.level));
    if (parts & Options::date) {
        line += ' ';
        line += currentLogDate();
    }
    if (parts & Options::threadLevel) {
        line += record.thread == "main" ? " [MAIN]" : " [ASYN]";
    }
    if (parts & Options::threadName) {
        line += " <";
        line += record.thread;
        line += '>';
    }
    if (parts & Options::file) {
        line += ' ';
        line += logFileName(record.file);
        line += " @ ";
        line += std::to_string(record.line);
    }
    if (parts & Options::function) {
        line += ' ';
        line += record.function;
    }
    line += " : ";
    std::string message = record.message;
    if (record.extra) {
        message += describeExtra(*record.extra);
    }
    const int cap = maxMessageLength();
    if (cap > 100) {
        message = truncatedToCharacters(message, static_cast<std::size_t>(cap));
    }
    line += message;
    return line;
}

std::string_view logFileName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return name.substr(0, name.find('.'));
}

std::string truncatedToCharacters(std::string_view text, std::size_t count) {
    // A character takes at least one byte, so a short text needs no counting.
    if (text.size() <= count) {
        return std::string(text);
    }
    icu::BreakIterator* iterator = characterIterator();
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (iterator == nullptr || U_FAILURE(status)) {
        utext_close(utext);
        return std::string(text.substr(0, count));  // no ICU data: cut by bytes rather than not at all
    }
    iterator->setText(utext, status);
    int32_t boundary = iterator->first();
    for (std::size_t seen = 0; seen < count && boundary != icu::BreakIterator::DONE; ++seen) {
        boundary = iterator->next();
    }
    // Detach the iterator from the text before the text goes away.
    iterator->setText(icu::UnicodeString());
    utext_close(utext);
    if (boundary == icu::BreakIterator::DONE) {
        return std::string(text);
    }
    return std::string(text.substr(0, static_cast<std::size_t>(boundary)));
}

std::string describeExtra(const nlohmann::json& extra) {
    if (extra.is_string()) {
        return extra.get<std::string>();
    }
    return extra.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string currentLogDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return std::string(text, length);
}

}  // namespace plimo
