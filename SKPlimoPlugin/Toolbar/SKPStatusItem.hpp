// The short lines that sum up what a sync did ("3 assets added to document",
// "No changes found"), and the popover list that shows them under the toolbar.
// Main thread only.
#pragma once

#include <QIcon>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class QVBoxLayout;

namespace skp {

class SKPStatusItem {
public:
    SKPStatusItem(std::string message, bool success) : message_(std::move(message)), success_(success) {}
    // An explicit icon; such a line always counts as a success.
    SKPStatusItem(std::string message, std::string imageName)
        : message_(std::move(message)), success_(true), imageName_(std::move(imageName)) {}

    static SKPStatusItem push(long long count);
    static SKPStatusItem pull(long long count);
    static SKPStatusItem conflicts(long long count);
    static SKPStatusItem upToDate();
    static SKPStatusItem unlinked();
    static SKPStatusItem addedToPlimo(long long count);
    static SKPStatusItem updatedInPlimo(long long count);
    static SKPStatusItem addedToDocument(long long count);
    static SKPStatusItem updatedInDocument(long long count);
    // The objects a push failed on, kept in info as {"objects": objects}.
    static SKPStatusItem pushErrors(const nlohmann::json& objects);
    // The objects a pull could not load ("n assets could not be loaded"), kept the same way.
    static SKPStatusItem notLoaded(const nlohmann::json& objects);

    const std::string& message() const { return message_; }
    bool success() const { return success_; }
    const std::optional<nlohmann::json>& info() const { return info_; }
    // The explicit icon's name, else "sk_status_success" or "sk_status_error".
    std::string imageName() const;
    QIcon image() const;

private:
    // "n <noun>(s)<rest>", a failure line whose info lists `objects`.
    static SKPStatusItem failedObjects(const std::string& noun, const std::string& rest, const nlohmann::json& objects);

    std::string message_;
    bool success_ = true;
    std::string imageName_;
    std::optional<nlohmann::json> info_;
};

// The popover list of status lines: 180 points wide (wider for a line that needs
// it, up to 480), 18 per line plus 6.
class SKPStatusDetailController : public QWidget {
    Q_OBJECT
public:
    explicit SKPStatusDetailController(QWidget* parent = nullptr);

    void setStatusItems(std::vector<SKPStatusItem> items);
    const std::vector<SKPStatusItem>& statusItems() const { return items_; }
    QSize sizeHint() const override { return preferredSize_; }

    // The delegate: the line whose button was pressed.
    std::function<void(const SKPStatusItem&)> didSelectItem;

private:
    std::vector<SKPStatusItem> items_;
    QVBoxLayout* rows_;
    QSize preferredSize_{180, 26};
};

}  // namespace skp
