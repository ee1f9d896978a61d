#include "PlimoApp/UI/Dashboard/ContentViews/Kit/SectionNamePrompt.hpp"

#include <QLabel>

#include "PlimoApp/PUIKit/ModalsAndMenus/ModalContentController.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"

namespace plimo::app {

namespace {

// A title, one labelled field and "Done"; Return confirms too.
class SectionNameModal : public ModalContentController {
public:
    explicit SectionNameModal(std::function<void(const QString&)> completion)
        : completion_(std::move(completion)), field_(new VQTextField(this)) {
        setObjectName(QStringLiteral("sectionNamePrompt"));
        auto* title = new QLabel(QStringLiteral("Add a Section"), this);
        QFont titleFont;
        titleFont.setPixelSize(16);
        titleFont.setBold(true);
        title->setFont(titleFont);
        title->setGeometry(24, 24, 300, 24);
        auto* label = new QLabel(QStringLiteral("Name"), this);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(style::mediumTextColor().name()));
        label->setGeometry(24, 60, 200, 16);
        field_->setPlaceholderText(QStringLiteral("e.g. Logos, Colors, Icons"));
        auto* done = new VQButton(this);
        done->setTitle(QStringLiteral("Done"));
        done->apply(PMButtonStyle::primary);
        connect(done, &QAbstractButton::clicked, this, [this] { confirm(); });
        connect(field_, &QLineEdit::returnPressed, this, [this] { confirm(); });
        done_ = done;
        resize(400, 180);
    }

    void modalDidPresent() override { field_->setFocus(); }

protected:
    void resizeEvent(QResizeEvent*) override {
        field_->setGeometry(24, 80, width() - 48, 30);
        done_->setGeometry(width() - 24 - 90, height() - 24 - 32, 90, 32);
    }

private:
    void confirm() {
        const QString name = field_->text().trimmed();
        if (name.isEmpty()) {
            return;  // a section needs a name
        }
        if (const std::function<void(const QString&)> completion = std::exchange(completion_, nullptr)) {
            completion(name);
        }
        buttonSelected();
    }

    std::function<void(const QString&)> completion_;
    VQTextField* field_;
    QWidget* done_ = nullptr;
};

}  // namespace

void promptForSectionName(std::function<void(const QString& name)> completion) {
    if (DashboardController* dashboard = DashboardController::current()) {
        dashboard->presentModal(new SectionNameModal(std::move(completion)));
    }
}

}  // namespace plimo::app
