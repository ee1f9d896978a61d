// The common base of the preference panes, and the checkbox toggle they share: a
// switch flips, its checkbox follows, and with a session the user's preference is
// stored as "true" or "false"; without one the change stays in the pane. The rows
// of the panes are built by the helpers here so they read alike. GUI thread only.
#pragma once

#include <QString>

#include "PlimoCore/Models/General/MetaKey.hpp"
#include "PlimoApp/PUIKit/Controller.hpp"

class QLabel;
class QVBoxLayout;

namespace plimo::app {

class VQBorderView;
class VQIconButton;

class PreferencesChildController : public Controller {
    Q_OBJECT

public:
    static constexpr int kWidth = 480;

    explicit PreferencesChildController(QWidget* parent = nullptr);

    // Inverts `value`, shows it on `button` (animated) and, with a current session,
    // stores it under `key`.
    static void toggle(bool& value, VQIconButton& button, PreferenceKey key);
    // Whether the current session stores "true" under `key`; false without one.
    static bool storedTrue(PreferenceKey key);

protected:
    // A row of a checkbox, a title and a grey detail line (none: no line), appended
    // to `layout`.
    struct CheckRow {
        VQBorderView* container = nullptr;
        VQIconButton* checkBox = nullptr;
        QLabel* title = nullptr;
        QLabel* detail = nullptr;
        QVBoxLayout* texts = nullptr;  // the title and detail, for more under them
    };
    CheckRow addCheckRow(QVBoxLayout& layout, const QString& title, const QString& detail);
    // A bold section heading appended to `layout`.
    QLabel* addHeading(QVBoxLayout& layout, const QString& text);
    // A grey line of text appended to `layout`.
    QLabel* addNote(QVBoxLayout& layout, const QString& text);
    // The pane's layout, with the panes' margins.
    QVBoxLayout* paneLayout();

private:
    QVBoxLayout* layout_ = nullptr;
};

}  // namespace plimo::app
