/*
 * Builds the shared rows of the preference panes and carries on/off settings between a pane's
 * bool, its checkbox and the session. A pane gets its column from paneLayout and passes it to the
 * add helpers, which append to it in call order; storedTrue reads back what toggle wrote. The
 * widgets have the pane or the row's container as parent and are destroyed with it.
 */
#include "PlimoApp/UI/Panels/PreferencesChildController.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <memory>

#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQBorderView.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/UI/Panels/PanelStyle.hpp"

namespace plimo::app {

PreferencesChildController::PreferencesChildController(QWidget* parent) : Controller(parent) { setFixedWidth(kWidth); }

void PreferencesChildController::toggle(bool& value, VQIconButton& button, PreferenceKey key) {
    value = !value;
    panelstyle::showChecked(button, value, true);
    if (const std::shared_ptr<Session> session = Session::current()) {
        session->set(value ? "true" : "false", key);
    }
}

bool PreferencesChildController::storedTrue(PreferenceKey key) {
    const std::shared_ptr<Session> session = Session::current();
    // Only the exact text "true" counts: an unset preference, "false" and "TRUE" give false.
    return session && session->preference(key) == std::optional<std::string>("true");
}

QVBoxLayout* PreferencesChildController::paneLayout() {
    // A widget can have one layout, so the first call makes it and later calls return the same one
    // with its rows.
    if (layout_ == nullptr) {
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(28, 20, 28, 24);
        layout_->setSpacing(8);
    }
    return layout_;
}

QLabel* PreferencesChildController::addHeading(QVBoxLayout& layout, const QString& text) {
    auto* label = new QLabel(text, this);
    label->setFont(style::defaultBoldFont());
    label->setStyleSheet(QStringLiteral("color: %1").arg(style::darkTextColor().name()));
    layout.addWidget(label);
    return label;
}

QLabel* PreferencesChildController::addNote(QVBoxLayout& layout, const QString& text) {
    auto* label = new QLabel(text, this);
    label->setFont(style::defaultFont());
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1").arg(style::mediumTextColor().name()));
    layout.addWidget(label);
    return label;
}

PreferencesChildController::CheckRow PreferencesChildController::addCheckRow(QVBoxLayout& layout, const QString& title,
                                                                             const QString& detail) {
    CheckRow row;
    row.container = new VQBorderView(this);
    row.container->setBorderColor(style::fillColor());
    row.container->setBottomBorder(true);
    auto* rowLayout = new QHBoxLayout(row.container);
    rowLayout->setContentsMargins(0, 8, 0, 8);
    rowLayout->setSpacing(10);
    row.checkBox = new VQIconButton(row.container);
    panelstyle::makeCheckBox(*row.checkBox);
    // Top alignment keeps the box level with the title when the detail wraps over several lines.
    rowLayout->addWidget(row.checkBox, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    row.texts = texts;
    row.title = new QLabel(title, row.container);
    row.title->setFont(style::defaultFont());
    row.title->setStyleSheet(QStringLiteral("color: %1").arg(style::darkTextColor().name()));
    texts->addWidget(row.title);
    // With an empty detail, row.detail stays null, so a pane must test it before use.
    if (!detail.isEmpty()) {
        row.detail = new QLabel(detail, row.container);
        row.detail->setWordWrap(true);
        row.detail->setFont(style::defaultFont());
        row.detail->setStyleSheet(QStringLiteral("color: %1").arg(style::mediumTextColor().name()));
        texts->addWidget(row.detail);
    }
    // The stretch of 1 gives the texts the width the checkbox leaves, and the detail wraps within
    // it.
    rowLayout->addLayout(texts, 1);
    layout.addWidget(row.container);
    return row;
}

}  // namespace plimo::app
