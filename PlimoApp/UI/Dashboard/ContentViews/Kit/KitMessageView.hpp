// The full-page message of a kit content page with nothing to list: an image, a
// bold title, a grey message, an optional lighter detail and an optional button,
// centred as one block; or, while loading, a spinning ring alone. GUI thread only.
#pragma once

#include <QWidget>
#include <functional>

#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitContentPage.hpp"

class QLabel;

namespace plimo::app {

class VQButton;
class VQProgressView;

class KitMessageView : public QWidget {
    Q_OBJECT

public:
    explicit KitMessageView(QWidget* parent = nullptr);

    void configure(const KitMessage& message);
    // The ring alone, spinning; configure() ends it.
    void showLoading();
    bool isLoading() const { return loading_; }
    const KitMessage& message() const { return message_; }

    QLabel* titleLabel() const { return title_; }
    QLabel* messageLabel() const { return text_; }
    QLabel* detailLabel() const { return detail_; }
    VQButton* primaryButton() const { return button_; }

    // The button was pressed.
    std::function<void()> onPrimaryButton;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutBlock();

    KitMessage message_;
    QLabel* image_;
    QLabel* title_;
    QLabel* text_;
    QLabel* detail_;
    VQButton* button_;
    VQProgressView* ring_;
    bool loading_ = false;
};

}  // namespace plimo::app
