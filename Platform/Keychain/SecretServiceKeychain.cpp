#include "Platform/Keychain/SecretServiceKeychain.hpp"

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>

// The path-level calls tell a dismissed prompt from a failure, which the
// collection-level ones do not; they have been part of libsecret since 0.10.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include "Platform/Keychain/KeychainCancel.hpp"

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
using CollectionPtr = std::unique_ptr<SecretCollection, ObjectUnref>;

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

// A GCancellable that follows a KeychainCancel, for the calls that may prompt.
class Cancellable {
public:
    explicit Cancellable(KeychainCancel* cancel) : cancellable_(g_cancellable_new()), cancel_(cancel) {
        if (cancel_ != nullptr) {
            // g_cancellable_cancel() may be called from any thread; the action holds a
            // reference of its own, since a cancel on its way may run it after this goes.
            const std::shared_ptr<GCancellable> held(G_CANCELLABLE(g_object_ref(cancellable_)), ObjectUnref());
            following_ = cancel_->onCancel([held] { g_cancellable_cancel(held.get()); });
        }
    }
    ~Cancellable() {
        following_.cancel();  // before the object goes
        g_object_unref(cancellable_);
    }
    Cancellable(const Cancellable&) = delete;
    Cancellable& operator=(const Cancellable&) = delete;

    GCancellable* get() const { return cancellable_; }
    bool cancelled() const { return cancel_ != nullptr && cancel_->isCancelled(); }

    // A failed call's result: cancelled when the caller cancelled it (libsecret then
    // dismisses the prompt it waits for), else the store's error.
    KeychainResult<bool> failure(ErrorSlot& slot) const {
        std::optional<KeychainError> error = slot.take();
        if (cancelled()) {
            return {std::nullopt, KeychainError{G_IO_ERROR_CANCELLED, "Cancelled", KeychainError::Kind::cancelled}};
        }
        return {std::nullopt, std::move(error)};
    }
    // A prompt answered no: dismissed, unless the caller's cancel dismissed it.
    KeychainResult<bool> dismissed(std::string description) const {
        if (cancelled()) {
            return {std::nullopt, KeychainError{G_IO_ERROR_CANCELLED, "Cancelled", KeychainError::Kind::cancelled}};
        }
        return {std::nullopt, KeychainError{0, std::move(description), KeychainError::Kind::dismissed}};
    }

private:
    GCancellable* const cancellable_;
    KeychainCancel* const cancel_;
    ObservationToken following_;
};

// The default keyring, made when there is none yet: the Secret Service then asks
// the user for the new keyring's password. Null with `error` set when that failed;
// null without, when the user said no (a dismissed prompt answers the path "/").
CollectionPtr defaultCollection(SecretService* connection, const Cancellable& cancellable, ErrorSlot& error) {
    CollectionPtr found(secret_collection_for_alias_sync(connection, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE,
                                                         cancellable.get(), error.out()));
    if (found || error.holds()) {
        return found;
    }
    GHashTable* properties = g_hash_table_new_full(
        g_str_hash, g_str_equal, g_free, [](gpointer value) { g_variant_unref(static_cast<GVariant*>(value)); });
    g_hash_table_insert(properties, g_strdup("org.freedesktop.Secret.Collection.Label"),
                        g_variant_ref_sink(g_variant_new_string("Default keyring")));
    gchar* path =
        secret_service_create_collection_dbus_path_sync(connection, properties, SECRET_COLLECTION_DEFAULT,
                                                        SECRET_COLLECTION_CREATE_NONE, cancellable.get(), error.out());
    g_hash_table_unref(properties);
    CollectionPtr made;
    if (path != nullptr && std::string_view(path) != "/") {
        made.reset(secret_collection_new_for_dbus_path_sync(connection, path, SECRET_COLLECTION_NONE, cancellable.get(),
                                                            error.out()));
    }
    g_free(path);
    return made;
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

KeychainResult<bool> SecretServiceKeychain::setSecret(const std::string& service, const std::string& secret,
                                                      KeychainCancel* cancel) {
    const std::lock_guard lock(mutex_);
    const Cancellable cancellable(cancel);
    ErrorSlot error;
    const ServicePtr connection(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancellable.get(), error.out()));
    if (!connection) {
        return cancellable.failure(error);
    }
    // Step by step rather than in one store call, which reports a prompt the user
    // dismissed as a missing object: each step that may ask tells a "no" apart.
    const CollectionPtr collection = defaultCollection(connection.get(), cancellable, error);
    if (!collection) {
        return error.holds() ? cancellable.failure(error)
                             : cancellable.dismissed("The keyring for the sign-in was not created");
    }
    if (secret_collection_get_locked(collection.get())) {
        GList* objects = g_list_append(nullptr, collection.get());
        const gint unlocked =
            secret_service_unlock_sync(connection.get(), objects, cancellable.get(), nullptr, error.out());
        g_list_free(objects);
        if (unlocked < 1) {
            return error.holds() ? cancellable.failure(error) : cancellable.dismissed("The keyring was not unlocked");
        }
    }
    const auto attributes = attributesOf(service);
    const std::unique_ptr<SecretValue, ValueUnref> value(secret_value_new(secret.c_str(), -1, "text/plain"));
    // With replacement: the item with the same attributes is overwritten.
    const ItemPtr stored(secret_item_create_sync(collection.get(), credentialSchema(), attributes.get(),
                                                 service.c_str(), value.get(), SECRET_ITEM_CREATE_REPLACE,
                                                 cancellable.get(), error.out()));
    if (!stored) {
        return error.holds() ? cancellable.failure(error) : cancellable.dismissed("The sign-in was not stored");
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
