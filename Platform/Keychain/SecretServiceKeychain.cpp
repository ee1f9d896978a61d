#include "Platform/Keychain/SecretServiceKeychain.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include <libsecret/secret.h>

namespace plimo {
namespace {

const SecretSchema* credentialSchema() {
    // Not matched by name: the schema would otherwise add an "xdg:schema" attribute,
    // and the service name is to be the item's only attribute.
    static const SecretSchema schema = [] {
        SecretSchema made{};
        made.name = "com.plimoapp.Plimo.Credentials";
        made.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        made.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return made;
    }();
    return &schema;
}

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct TableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};

using ServicePtr = std::unique_ptr<SecretService, ObjectUnref>;
using ItemPtr = std::unique_ptr<SecretItem, ObjectUnref>;

// Collects a GError that a libsecret call may set, and turns it into our error.
class ErrorSlot {
public:
    GError** out() { return &error_; }
    bool holds() const { return error_ != nullptr; }
    ~ErrorSlot() {
        if (error_ != nullptr) {
            g_error_free(error_);
        }
    }
    std::optional<KeychainError> take() {
        if (error_ == nullptr) {
            return std::nullopt;
        }
        KeychainError error{error_->code, error_->message != nullptr ? error_->message : ""};
        g_clear_error(&error_);
        return error;
    }

private:
    GError* error_ = nullptr;
};

template <typename T>
KeychainResult<T> failure(ErrorSlot& slot) {
    return {std::nullopt, slot.take()};
}

template <typename T>
KeychainResult<T> failure(std::string description) {
    return {std::nullopt, KeychainError{0, std::move(description)}};
}

ServicePtr connect(ErrorSlot& error) {
    return ServicePtr(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, error.out()));
}

const char* pathOf(SecretItem* item) { return g_dbus_proxy_get_object_path(G_DBUS_PROXY(item)); }

std::unique_ptr<GHashTable, TableUnref> attributesOf(const std::string& service) {
    GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    g_hash_table_insert(table, g_strdup("service"), g_strdup(service.c_str()));
    return std::unique_ptr<GHashTable, TableUnref>(table);
}

// The items of `service`, oldest first; empty with `error` set when the search failed.
std::vector<ItemPtr> itemsOf(SecretService* connection, const std::string& service, ErrorSlot& error) {
    const auto attributes = attributesOf(service);
    GList* found = secret_service_search_sync(connection, credentialSchema(), attributes.get(), SECRET_SEARCH_ALL,
                                              nullptr, error.out());
    std::vector<ItemPtr> items;
    for (GList* entry = found; entry != nullptr; entry = entry->next) {
        items.emplace_back(static_cast<SecretItem*>(entry->data));  // takes the list's reference
    }
    g_list_free(found);
    std::stable_sort(items.begin(), items.end(), [](const ItemPtr& a, const ItemPtr& b) {
        return std::pair(secret_item_get_created(a.get()), std::string_view(pathOf(a.get()))) <
               std::pair(secret_item_get_created(b.get()), std::string_view(pathOf(b.get())));
    });
    return items;
}

// The item of `service` at the object path `item`, or nullptr: an id never reaches
// an item of another service.
ItemPtr itemOf(SecretService* connection, const std::string& service, const std::string& item, ErrorSlot& error) {
    for (ItemPtr& candidate : itemsOf(connection, service, error)) {
        if (item == pathOf(candidate.get())) {
            return std::move(candidate);
        }
    }
    return nullptr;
}

}  // namespace

KeychainResult<std::vector<std::string>> SecretServiceKeychain::items(const std::string& service) {
    const std::lock_guard lock(mutex_);
    ErrorSlot error;
    const ServicePtr connection = connect(error);
    if (!connection) {
        return failure<std::vector<std::string>>(error);
    }
    std::vector<ItemPtr> found = itemsOf(connection.get(), service, error);
    if (error.holds()) {
        return failure<std::vector<std::string>>(error);
    }
    std::vector<std::string> paths;
    for (const ItemPtr& item : found) {
        paths.emplace_back(pathOf(item.get()));
    }
    return {std::move(paths), std::nullopt};
}

KeychainResult<std::string> SecretServiceKeychain::secret(const std::string& service, const std::string& item) {
    const std::lock_guard lock(mutex_);
    ErrorSlot error;
    const ServicePtr connection = connect(error);
    if (!connection) {
        return failure<std::string>(error);
    }
    const ItemPtr found = itemOf(connection.get(), service, item, error);
    if (!found) {
        return error.holds() ? failure<std::string>(error) : failure<std::string>("no such item");
    }
    if (secret_item_get_locked(found.get())) {
        GList* objects = g_list_append(nullptr, found.get());
        const gint unlocked = secret_service_unlock_sync(connection.get(), objects, nullptr, nullptr, error.out());
        g_list_free(objects);
        if (unlocked < 1) {
            return failure<std::string>(error);
        }
    }
    if (!secret_item_load_secret_sync(found.get(), nullptr, error.out())) {
        return failure<std::string>(error);
    }
    const std::unique_ptr<SecretValue, ValueUnref> value(secret_item_get_secret(found.get()));
    const char* text = value ? secret_value_get_text(value.get()) : nullptr;
    if (text == nullptr) {
        return {std::nullopt, std::nullopt};  // no secret, or not text: nothing to report
    }
    return {std::string(text), std::nullopt};
}

KeychainResult<bool> SecretServiceKeychain::setSecret(const std::string& service, const std::string& secret) {
    const std::lock_guard lock(mutex_);
    ErrorSlot error;
    // Stores with replacement: an item with the same attributes is overwritten.
    const gboolean stored =
        secret_password_store_sync(credentialSchema(), SECRET_COLLECTION_DEFAULT, service.c_str(), secret.c_str(),
                                   nullptr, error.out(), "service", service.c_str(), nullptr);
    if (!stored) {
        return failure<bool>(error);
    }
    return {true, std::nullopt};
}

KeychainResult<bool> SecretServiceKeychain::remove(const std::string& service, const std::string& item) {
    const std::lock_guard lock(mutex_);
    ErrorSlot error;
    const ServicePtr connection = connect(error);
    if (!connection) {
        return failure<bool>(error);
    }
    const ItemPtr found = itemOf(connection.get(), service, item, error);
    if (!found) {
        return error.holds() ? failure<bool>(error) : failure<bool>("no such item");
    }
    if (!secret_item_delete_sync(found.get(), nullptr, error.out())) {
        return failure<bool>(error);
    }
    return {true, std::nullopt};
}

}  // namespace plimo
