// The registry of screen cases: a widget in one state at one size, rendered for
// review by eye. A case file registers its cases with a static ScreenCaseRegistrar.
#pragma once

#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PlimoApp/PUIKit/ImageLoading.hpp"

namespace plimo {
class ObjectContext;
class Scope;
class ScopeKit;
class Session;
}  // namespace plimo

namespace plimo::app::screens {

struct ScreenCase {
    QString area;  // the folder under build/screens
    QString name;  // the file name before "@1x.png"
    QSize size;
    std::function<std::unique_ptr<QWidget>()> make;
};

std::vector<ScreenCase>& registeredCases();

struct ScreenCaseRegistrar {
    explicit ScreenCaseRegistrar(std::vector<ScreenCase> cases);
};

// Installs the configuration the cases read (the version, the plug-in host) unless
// one is installed.
void ensureScreensConfig();

// A page as large as the smallest window leaves it beside the dashboard's navigator.
QSize smallestWindowPageSize();

// A session over an in-memory library of its own, made current, that never syncs.
std::shared_ptr<Session> makeScreensSession();

// An active space in `context` that the user administers, its id also its uuid.
std::shared_ptr<Scope> makeScreensSpace(ObjectContext& context, const std::string& id, const std::string& name);

// Pictures at once, `size` large, in the colour their address names
// ("https://x/<colour>.png", such as "https://x/#5586ff.png").
class ColouredImages final : public ImageLoading {
public:
    explicit ColouredImages(QSize size = QSize(64, 64)) : size_(size) {}
    void loadImage(const QString& url, Progress progress, Completion completion) override;

private:
    QSize size_;
};

// An active kit of `space` in `context` that the user administers.
std::shared_ptr<ScopeKit> makeScreensKit(ObjectContext& context, const std::shared_ptr<Scope>& space,
                                         const std::string& id, const std::string& name);

}  // namespace plimo::app::screens
