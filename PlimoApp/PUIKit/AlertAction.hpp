// One button of an AlertController: its title, its style, the handler that runs
// when it is chosen (with the action and the state of the alert's option), the
// button made for it, and a tag free for callers. GUI thread only.
#pragma once

#include <QString>
#include <functional>

namespace plimo::app {

class VQButton;

class AlertAction {
public:
    // Every button looks the same; the style decides which one is highlighted
    // first, what Escape triggers and whether choosing it always closes the alert.
    enum class Style { defaultStyle, cancel, primary };
    using Handler = std::function<void(AlertAction& action, bool optionSelected)>;

    AlertAction(QString title, Style style, Handler handler, VQButton* button)
        : title(std::move(title)), style(style), handler(std::move(handler)), button(button) {}
    AlertAction(const AlertAction&) = delete;
    AlertAction& operator=(const AlertAction&) = delete;

    QString title;
    Style style;
    Handler handler;
    VQButton* button;  // owned by the alert's action row
    int tag = 0;
};

}  // namespace plimo::app
