// The full-page message of a kit content page with nothing to list: an empty cell
// (image, title, message, optional detail, optional button) that fills the view;
// or, while loading, a spinning ring alone. GUI thread only.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "PlimoApp/UI/CollectionViewCells/EmptyCell.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitContentPage.hpp"

class QLabel;

namespace plimo::app {

class VQButton;
class VQProgressView;

class KitMessageView : public QWidget, public EmptyCellDelegate {
    Q_OBJECT

public:
    static constexpr int kImageSide = 64;
    static constexpr int kRingSide = 80;

    explicit KitMessageView(QWidget* parent = nullptr);
    ~KitMessageView() override;

    void configure(const KitMessage& message);
    // The ring alone, spinning; configure() ends it.
    void showLoading();
    bool isLoading() const { return loading_; }
    const KitMessage& message() const { return message_; }

    EmptyCell& cell() const { return *cell_; }
    QLabel* titleLabel() const { return cell_->titleLabel(); }
    QLabel* messageLabel() const { return cell_->messageLabel(); }
    QLabel* detailLabel() const { return cell_->detailLabel(); }
    VQButton* primaryButton() const { return cell_->primaryButton(); }

    // The button was pressed.
    std::function<void()> onPrimaryButton;
    void emptyCell(EmptyCell& cell, VQButton& primaryButton) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    KitMessage message_;
    std::unique_ptr<EmptyCell> cell_;
    VQProgressView* ring_;
    bool loading_ = false;
};

}  // namespace plimo::app
