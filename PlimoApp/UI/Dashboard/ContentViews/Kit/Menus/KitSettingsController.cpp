/*
 * Lets the user rename a kit and replace or remove its cover in a modal panel, holding the changes
 * back until Update is pressed. A picture from the file dialog or a drop goes through
 * chooseCover(), which loads a preview into replacement_ and sets imageState_; removeCover() sets
 * the same state, and showCoverPreview() draws it. confirmSelected() sends a cover change first,
 * and only when that succeeds, or none is due, does saveNameAndClose() write the name and close. A
 * failed cover change thus leaves the panel open, the name unsaved and the choice still in place.
 */
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/Menus/KitSettingsController.hpp"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QTextBoundaryFinder>
#include <QUrl>
#include <filesystem>

#include "PlimoCore/ImageStore/ImageStore.hpp"
#include "PlimoCore/Import/AssetImport.hpp"
#include "PlimoCore/Import/ImportItem.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/General/AssetType.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/Extensions/ImageConversion.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/BlockView.hpp"
#include "PlimoApp/PUIKit/IconGeometry.hpp"
#include "PlimoApp/PUIKit/LabelStyle.hpp"
#include "PlimoApp/PUIKit/LoadingOverlay.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalController.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/ThemeManager.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQImageView.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/PUIKit/ViewExtensions.hpp"

namespace plimo::app {

namespace {

constexpr int kSettingsWidth = 460;
constexpr int kSettingsMargin = 24;
constexpr int kSettingsCoverHeight = 200;
// Adds up to 472. resizeEvent() places the parts with its own numbers, so a change to a height or
// gap has to be made in both places.
constexpr int kSettingsHeight = 24 + 24 + 24 + 52 + 24 + kSettingsCoverHeight + 16 + 28 + 24 + 32 + kSettingsMargin;

QLabel* settingsLabel(const QString& text, int pixelSize, bool bold, const QColor& color, QWidget* parent) {
    QLabel* label = makeTextLabel(parent, pixelSize, bold, color);
    label->setText(text);
    return label;
}

QColor settingsPrimaryColor() { return ThemeManager::shared().current()->primaryColor(); }

// Local files of a drop: only file URLs count; other URLs and data are not covers.
std::vector<std::string> settingsLocalFiles(const QMimeData& data) {
    std::vector<std::string> files;
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile()) {
            files.push_back(toStdString(url.toLocalFile()));
        }
    }
    return files;
}

}  // namespace

// Creates and wires the parts; those whose place depends on the panel's size are laid out in
// resizeEvent(). A null kit is accepted: the name starts empty, no cover is shown, and Update does
// nothing.
KitSettingsController::KitSettingsController(std::shared_ptr<ScopeKit> kit, QWidget* parent)
    : ModalContentController(parent),
      kit_(std::move(kit)),
      nameField_(new VQTextField(this)),
      nameContainer_(new QWidget(this)),
      doneButton_(new VQButton(this)),
      coverContainer_(new QWidget(this)),
      coverPreview_(new VQImageView(coverContainer_)),
      dropInstructions_(
          settingsLabel(QStringLiteral("Drop an image here"), 13, false, style::mediumTextColor(), coverContainer_)),
      removeButton_(new VQButton(this)),
      chooseCoverButton_(new VQButton(this)),
      closeButton_(new VQIconButton(this)) {
    setObjectName(QStringLiteral("kitSettings"));
    setAcceptDrops(true);
    // No pointer to this label is kept: its parent widget owns it, and its place does not depend
    // on the panel's width.
    settingsLabel(QStringLiteral("Edit Kit"), 16, true, style::darkTextColor(), this)
        ->setGeometry(kSettingsMargin, 24, 300, 24);
    settingsLabel(QStringLiteral("Name"), 11, true, style::mediumTextColor(), nameContainer_)
        ->setGeometry(0, 0, 200, 16);
    // Moved into the container that also holds the "Name" caption, so its geometry counts from
    // there and both move together when nameEdited() shakes the container.
    nameField_->setParent(nameContainer_);
    nameField_->setObjectName(QStringLiteral("kitName"));
    nameField_->setText(kit_ ? toQString(kit_->name()) : QString());
    // Connected after the kit's name is filled in, so an existing name longer than the limit is
    // not cut or shaken merely by opening the panel.
    connect(nameField_, &QLineEdit::textChanged, this, &KitSettingsController::nameEdited);
    settingsLabel(QStringLiteral("Cover Image"), 11, true, style::mediumTextColor(), this)
        ->setGeometry(kSettingsMargin, 124, 200, 16);

    coverContainer_->setObjectName(QStringLiteral("coverImageContainer"));
    coverContainer_->setAutoFillBackground(true);
    QPalette palette = coverContainer_->palette();
    palette.setColor(QPalette::Window, style::lightFillColor());
    coverContainer_->setPalette(palette);
    dropInstructions_->setAlignment(Qt::AlignCenter);

    removeButton_->setTitle(QStringLiteral("Remove"));
    removeButton_->apply(PMButtonStyle::subtle);
    removeButton_->setTitleHoverColor(settingsPrimaryColor());
    connect(removeButton_, &QAbstractButton::clicked, this, &KitSettingsController::removeCover);
    chooseCoverButton_->setTitle(QStringLiteral("Choose Image…"));
    chooseCoverButton_->apply(PMButtonStyle::subtle);
    chooseCoverButton_->setTitleHoverColor(settingsPrimaryColor());
    connect(chooseCoverButton_, &QAbstractButton::clicked, this, &KitSettingsController::chooseFilesSelected);

    doneButton_->setObjectName(QStringLiteral("kitSettingsUpdate"));
    doneButton_->setTitle(QStringLiteral("Update"));
    doneButton_->apply(PMButtonStyle::primary);
    connect(doneButton_, &QAbstractButton::clicked, this, &KitSettingsController::confirmSelected);

    closeButton_->setIcon(VQIconType::close, false);
    closeButton_->setIconSize(QSizeF(14, 14));
    closeButton_->setBackgroundColor(std::nullopt);
    closeButton_->setTintColor(style::iconColor());
    closeButton_->setHighlightTintColor(settingsPrimaryColor());
    // Escape triggers the button's click and so takes the same path as the mouse.
    closeButton_->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(closeButton_, &QAbstractButton::clicked, this, &KitSettingsController::closeSelected);

    resize(sizeHint());
    showCurrentCover();
}

KitSettingsController::~KitSettingsController() = default;

// The panel places its parts by hand, so without this the modal's card, which sizes
// itself by its content's hint, would be no taller than nothing.
QSize KitSettingsController::sizeHint() const { return {kSettingsWidth, kSettingsHeight}; }

// Lays the parts out from the current size. At 460 by 472 the inner width is 460 - 2 * 24 = 412,
// the cover spans 144 to 344, the two buttons below it start at 352, and Update starts at 472 - 24
// - 32 = 416.
void KitSettingsController::resizeEvent(QResizeEvent*) {
    const int inner = width() - 2 * kSettingsMargin;
    closeButton_->setGeometry(width() - 8 - 24, 8, 24, 24);
    nameContainer_->setGeometry(kSettingsMargin, 64, inner, 52);
    nameField_->setGeometry(0, 20, inner, 30);
    coverContainer_->setGeometry(kSettingsMargin, 144, inner, kSettingsCoverHeight);
    // The preview and the instructions lie on top of each other over the whole cover area; the
    // code that shows a cover hides the instructions.
    coverPreview_->setGeometry(coverContainer_->rect());
    dropInstructions_->setGeometry(coverContainer_->rect());
    const int buttonsTop = 144 + kSettingsCoverHeight + 8;
    chooseCoverButton_->setGeometry(kSettingsMargin, buttonsTop, 120, 28);
    removeButton_->setGeometry(kSettingsMargin + inner - 80, buttonsTop, 80, 28);
    doneButton_->setGeometry(kSettingsMargin + inner - 100, height() - kSettingsMargin - 32, 100, 32);
}

// Cuts text after `limit` visible characters and tells whether anything was dropped. It steps over
// grapheme boundaries, so an emoji made of several UTF-16 units counts as one and is not split.
// With a limit of 3, "abcd" gives "abc" and true, while "abc" also stops at position 3 but gives
// false, since nothing follows. The limit must be at least 1, as the count is compared only after
// its first increment.
std::pair<QString, bool> KitSettingsController::limitedName(const QString& text, int limit) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (graphemes.toNextBoundary() != -1) {
        if (++count == limit) {
            const qsizetype end = graphemes.position();
            return {text.left(end), end < text.size()};
        }
    }
    return {text, false};
}

// Shakes once when the name first runs over the limit. tooLong_ stays set while further typing is
// cut off, so those keystrokes do not shake again; an edit that fits, such as deleting a
// character, resets it.
void KitSettingsController::nameEdited(const QString& text) {
    auto [kept, cut] = limitedName(text);
    if (!cut) {
        tooLong_ = false;
        return;
    }
    if (!tooLong_) {
        shake(nameContainer_);
        emit nameShaken();
    }
    tooLong_ = true;
    // Without the blocker, setText() would call this method again with the shortened text, which
    // fits, and so clear tooLong_; each extra keystroke would then shake.
    const QSignalBlocker quiet(nameField_);
    nameField_->setText(kept);
}

// Shows what the kit holds now, not what the user has chosen. Remove is offered only when there is
// a cover, and the drop instructions only when there is none.
void KitSettingsController::showCurrentCover() {
    const std::optional<std::string> cover = kit_ ? kit_->coverURL() : std::nullopt;
    removeButton_->setVisible(cover.has_value());
    dropInstructions_->setVisible(!cover.has_value());
    if (cover) {
        coverPreview_->setImage(toQString(*cover), true);
    } else {
        coverPreview_->clearImageURL();
        coverPreview_->setImage(QImage());
    }
}

// Draws the pending choice: the kit's own cover while nothing is chosen, an empty area after a
// removal, or the new picture cropped to the cover's size. Call it after each change of
// imageState_.
void KitSettingsController::showCoverPreview() {
    switch (imageState_) {
    case ImageState::none: showCurrentCover(); return;
    case ImageState::remove:
        coverPreview_->clearImageURL();
        coverPreview_->setImage(QImage());
        dropInstructions_->show();
        removeButton_->hide();
        return;
    case ImageState::replace: {
        removeButton_->show();
        // Only the preview is cropped here; replacement_ keeps the loaded picture, and that is
        // what confirmSelected() uploads.
        const Image cropped = ImageStore::cropKitCover(replacement_, Size{kCoverWidth, kCoverHeight});
        coverPreview_->clearImageURL();
        coverPreview_->setImage(toQImage(cropped));
        dropInstructions_->hide();
        return;
    }
    }
}

// Starts loading the first usable file as the new cover; of several dropped files the others are
// ignored. The result tells only that a load was started, and the picture arrives in the callback.
// False means there was no file, or none the import could use.
bool KitSettingsController::chooseCover(const std::vector<std::string>& files) {
    if (files.empty()) {
        return false;
    }
    std::vector<std::filesystem::path> paths(files.begin(), files.end());
    AssetImport import(paths);
    const std::vector<std::shared_ptr<ImportItem>> items = import.processedItems();
    if (items.empty()) {
        return false;
    }
    QPointer<KitSettingsController> self(this);
    items.front()->loadPreview(kPreviewSize,
                               [self](const std::shared_ptr<ImportItem>&, const std::optional<Image>& image) {
                                   if (!self || !image || !image->hasPixels()) {
                                       return;  // no picture: the state stays as it was
                                   }
                                   // The picture is stored before the state is switched, because
                                   // showCoverPreview() crops replacement_ as soon as it sees
                                   // `replace`.
                                   self->replacement_ = *image;
                                   self->imageState_ = ImageState::replace;
                                   self->showCoverPreview();
                                   emit self->coverChosen();
                               });
    return true;
}

void KitSettingsController::chooseFilesSelected() {
    QStringList patterns;
    // Turns each allowed type into a lower-case pattern. A type "JPG" gives "*.jpg" and also
    // "*.jpeg", since files with either ending are the same format.
    for (const std::string_view type : allAllowedFileTypes()) {
        // The length is passed along because a string_view need not end in a null character.
        const QString extension = QString::fromLatin1(type.data(), static_cast<qsizetype>(type.size())).toLower();
        patterns << QStringLiteral("*.") + extension;
        if (extension == QLatin1String("jpg")) {
            patterns << QStringLiteral("*.jpeg");
        }
    }
    auto* dialog = new QFileDialog(window(), QStringLiteral("Choose a Cover Image"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setOption(QFileDialog::ShowDirsOnly, false);
    // Qt takes the space-separated patterns between the parentheses as the filter, so they must
    // stay inside them.
    dialog->setNameFilter(QStringLiteral("Select an SVG, EPS, PNG, GIF or JPG file (%1)").arg(patterns.join(' ')));
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
    dialog->setWindowModality(Qt::WindowModal);
    QPointer<KitSettingsController> self(this);
    connect(dialog, &QFileDialog::fileSelected, this, [self](const QString& file) {
        if (self) {
            self->chooseCover({toStdString(file)});
        }
    });
    // Returns at once. The choice comes through fileSelected, and the dialog deletes itself on
    // closing, so nothing here may wait for it or keep it.
    dialog->open();
}

// Records only the wish to remove; the kit keeps its cover until Update is pressed, and choosing a
// picture afterwards replaces the wish.
void KitSettingsController::removeCover() {
    removeButton_->hide();
    imageState_ = ImageState::remove;
    showCoverPreview();
}

void KitSettingsController::closeSelected() { buttonSelected(); }

void KitSettingsController::confirmSelected() {
    // overlay_ doubles as the mark of a running request, so a second press of Update cannot start
    // another.
    if (overlay_ || !kit_) {
        return;  // a cover change is on its way
    }
    QString name = nameField_->text().trimmed();
    // A name left blank or made only of spaces falls back to the kit's present one, so an empty
    // name is not saved.
    if (name.isEmpty()) {
        name = toQString(kit_->name());
    }
    nameField_->setText(name);
    // Kept in a field because the cover request ends later, in coverUpdated(), and the name has to
    // be the one from the moment Update was pressed.
    pendingName_ = toStdString(name);
    // Stays empty when there is nothing to send, which includes a removal on a kit that has no
    // cover, for instance when a picture was chosen and then removed again. In that case the name
    // is saved at once.
    std::optional<ScopeKit::CoverImageAction> action;
    if (imageState_ == ImageState::replace) {
        action = ScopeKit::CoverImageAction::uploading(replacement_);
    } else if (imageState_ == ImageState::remove && kit_->coverURL()) {
        action = ScopeKit::CoverImageAction::resetting();
    }
    if (!action) {
        saveNameAndClose(pendingName_);
        return;
    }
    overlay_ = new LoadingOverlay(QStringLiteral("Saving"), QString());
    overlay_->show(this, false, true);
    QPointer<KitSettingsController> self(this);
    kit_->updateCover(*action, [self](Result<void> outcome) {
        if (!self) {
            return;
        }
        const SyncError* error = outcome.error();
        // The message is copied into a string, as the error itself belongs to `outcome`.
        self->coverUpdated(error != nullptr ? std::optional<std::string>(error->message) : std::nullopt);
    });
}

// Ends the cover request. On failure imageState_ and replacement_ are left alone, so pressing
// Update again sends the same change.
void KitSettingsController::coverUpdated(const std::optional<std::string>& error) {
    if (!error) {
        saveNameAndClose(pendingName_);
        return;
    }
    if (overlay_) {
        overlay_->dismiss(true);
        // The pointer is emptied without waiting for the overlay to go; while it was set,
        // confirmSelected() would ignore the next press.
        overlay_.clear();
    }
    auto* alert =
        new AlertController(QStringLiteral("Failed"), StyledText(*error), std::nullopt, QStringLiteral("Okay"));
    alert->present(parentModalController() != nullptr ? static_cast<QWidget*>(parentModalController()) : this);
}

// Writes the name only when it differs, so an unchanged one neither marks the draft as modified
// nor pushes. The push comes last, after the kit and its draft have been changed. With no current
// session the name is still set, but nothing is pushed.
void KitSettingsController::saveNameAndClose(const std::string& name) {
    if (kit_ && name != kit_->name()) {
        kit_->setName(name);
        if (const std::shared_ptr<KitVersion> draft = kit_->draft()) {
            draft->markModified();
        }
        if (const std::shared_ptr<Session> session = Session::current()) {
            session->push();
        }
    }
    buttonSelected();
}

void KitSettingsController::modalDidPresent() {
    setFocus();
    if (ModalController* modal = parentModalController()) {
        modal->backdrop()->setDragDelegate(this);
    }
}

bool KitSettingsController::isOverCover(const QPointF& position) const {
    // The position is in the panel's coordinates and is mapped into the cover's own. With the
    // cover at (24, 144), the point (30, 150) becomes (6, 6) and is inside, while (30, 120)
    // becomes (6, -24) and is not.
    return coverContainer_->rect().contains(coverContainer_->mapFrom(this, position.toPoint()));
}

// The modal's backdrop lies outside the panel, so whatever reaches the panel
// through it is outside the cover area: refused.
bool KitSettingsController::draggingEntered(QDragEnterEvent&) { return false; }

bool KitSettingsController::draggingUpdated(QDragMoveEvent&) { return false; }

bool KitSettingsController::performDragOperation(QDropEvent&) { return false; }

void KitSettingsController::dragEnterEvent(QDragEnterEvent* event) {
    // Accepted so that the moves decide by position.
    event->setDropAction(Qt::IgnoreAction);
    // Qt sends no move events to a widget that refused the enter event, so refusing here would
    // rule out the cover area too.
    event->accept();
}

void KitSettingsController::dragMoveEvent(QDragMoveEvent* event) {
    // Asked anew on each move, so the cursor shows a copy only over the cover and only when the
    // drag carries a local file.
    if (isOverCover(event->position()) && !settingsLocalFiles(*event->mimeData()).empty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void KitSettingsController::dropEvent(QDropEvent* event) {
    // The position is tested first, so a drop beside the cover does not start a load. Acceptance
    // means that loading has begun; a file that turns out to hold no picture leaves the earlier
    // choice standing.
    if (isOverCover(event->position()) && chooseCover(settingsLocalFiles(*event->mimeData()))) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

}  // namespace plimo::app
