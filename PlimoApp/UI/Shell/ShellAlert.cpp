#include "PlimoApp/UI/Shell/ShellAlert.hpp"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <memory>

namespace plimo::app {
namespace {

struct BuiltAlert {
    QMessageBox* box = nullptr;
    std::vector<QAbstractButton*> actions;
    QAbstractButton* cancel = nullptr;
};

BuiltAlert build(const ShellAlert& alert, QWidget* parent) {
    BuiltAlert built;
    built.box = new QMessageBox(parent);
    built.box->setObjectName(ShellAlert::kObjectName);
    built.box->setAttribute(Qt::WA_DeleteOnClose);
    built.box->setWindowTitle(alert.title);
    built.box->setText(alert.title);
    built.box->setInformativeText(alert.message);
    built.box->setIcon(QMessageBox::NoIcon);
    if (alert.option) {
        built.box->setCheckBox(new QCheckBox(*alert.option, built.box));
    }
    for (const ShellAlert::Action& action : alert.actions) {
        QPushButton* button = built.box->addButton(action.title, QMessageBox::AcceptRole);
        if (action.primary) {
            built.box->setDefaultButton(button);
        }
        built.actions.push_back(button);
    }
    if (!alert.cancelTitle.isEmpty()) {
        built.cancel = built.box->addButton(alert.cancelTitle, QMessageBox::RejectRole);
        built.box->setEscapeButton(built.cancel);
        if (alert.actions.empty()) {
            built.box->setDefaultButton(static_cast<QPushButton*>(built.cancel));
        }
    }
    return built;
}

}  // namespace

void ShellAlert::present(QWidget* host, Answer answered) const {
    QWidget* window = host != nullptr ? host->window() : nullptr;
    const BuiltAlert built = build(*this, window);
    built.box->setWindowModality(window != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(built.box, &QMessageBox::buttonClicked, built.box,
                     [box = built.box, actions = built.actions, answered](QAbstractButton* clicked) {
                         if (!answered) {
                             return;
                         }
                         int index = -1;
                         for (std::size_t i = 0; i < actions.size(); ++i) {
                             if (actions[i] == clicked) {
                                 index = static_cast<int>(i);
                             }
                         }
                         answered(index, box->checkBox() != nullptr && box->checkBox()->isChecked());
                     });
    built.box->open();
}

void ShellAlert::runModal() const {
    const BuiltAlert built = build(*this, nullptr);
    built.box->setAttribute(Qt::WA_DeleteOnClose, false);
    const std::unique_ptr<QMessageBox> owner(built.box);
    owner->exec();
}

}  // namespace plimo::app
