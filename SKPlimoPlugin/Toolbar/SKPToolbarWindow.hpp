// The floating toolbar of one document: a frameless panel 36 points high raised
// over the document window's central area (a child widget, so it is placed the
// same way on X11 and Wayland), centred over the canvas 8 points above the
// window's bottom, fading out while the window is inactive. It is as wide as its
// content (350 points at least), up to the window's width less a margin, so kit
// and version names show whole where there is room. It holds the document's
// SKPToolbarController and takes the manager's status calls. Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <set>
#include <string>

#include "SKPlimoPlugin/Core/SKPToolbar.hpp"
#include "SKPlimoPlugin/UIElements/SKPView.hpp"

class QMainWindow;

namespace sk {
class Document;
class PluginCommand;
}  // namespace sk

namespace skp {

class SKPManager;
class SKPToolbarController;

// The first widget under `root` named `name`, entering only widgets whose object
// name is in `allowedAncestors` or empty (plain widgets); depth first.
QWidget* subviewWithClassName(QWidget& root, const QString& name, const std::set<QString>& allowedAncestors);

class SKPToolbarWindow : public QObject, public SKPToolbar {
    Q_OBJECT
public:
    static constexpr int width = 350;  // the panel's width before it first fits its content
    static constexpr int height = 36;
    static constexpr int sideMargin = 8;  // kept free on each side of a panel as wide as the window

    SKPToolbarWindow(sk::Document& document, sk::PluginCommand& command, SKPManager& manager);
    ~SKPToolbarWindow() override;

    SKPToolbarController& toolbarController() { return *controller_; }
    QWidget& panel() { return *panel_; }
    bool attached() const { return attached_; }
    // The panel's opacity (1 shown, 0 faded out).
    double alpha() const;

    // Attaches the panel to the document window, places it and shows it.
    void show();
    // Sizes the panel to its content and places it over its window.
    void parentFrameChanged();

    // SKPToolbar
    sk::Document& document() override { return document_; }
    std::shared_ptr<SKPStorage> storage() override;
    void enable() override;
    void disableForRestart() override;
    void disableForPlimoUpdate() override;
    void disableForSketchUpdate() override;
    void disableForInvalidPlugin() override;
    void disableForPlimoLaunch() override;
    void didDetectDragToDocument() override;
    void updateStatus(int code) override;
    void sendPasteboardDataToPlimo() override;
    void actuallyClose() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void disable(const QString& message, const QString& action);
    void documentDidBecomeActive();
    void documentDidResignActive();
    void documentDidClose();
    void fadeTo(double alpha);
    void fitToContent();

    sk::Document& document_;
    SKPManager& manager_;
    QPointer<QMainWindow> documentWindow_;
    QPointer<SKPView> panel_;
    // The panel as the event filter compares it: never read through, since events
    // also come while the panel is being destroyed and is no SKPView any more.
    const QObject* panelObject_ = nullptr;
    SKPToolbarController* controller_ = nullptr;
    bool attached_ = false;
};

}  // namespace skp
