// The confirming half of the font panel: the create button, the file chooser and
// the imports and service calls that turn the chosen faces into assets.
#include <QFileDialog>
#include <exception>
#include <nlohmann/json.hpp>

#include "Platform/Fonts/FontLookup.hpp"
#include "PlimoCore/Errors/SyncError.hpp"
#include "PlimoCore/Import/AssetImport.hpp"
#include "PlimoCore/Import/ImportItem.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/FontSource.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Utilities/StyledText.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalController.hpp"
#include "PlimoApp/UI/Panels/FontPanel/FontPanel.hpp"

namespace plimo::app {

namespace {

const QString kFontFileFilter = QStringLiteral("Fonts (*.ttf *.otf *.woff *.woff2 *.TTF *.OTF *.WOFF *.WOFF2)");

// The meta key of text-style values, given to each imported file of a new text style.
constexpr const char* kFontPanelTextStyleKey = "text_style";

}  // namespace

// Gives the faces behind the checked rows, or an empty list when nothing is checked, no family is
// chosen, or the rows belong to a different family.
std::vector<FontVariant> FontPanel::checkedVariants() const {
    std::vector<FontVariant> checked;
    // selectedFonts_ keeps its row numbers together with the family they were checked in. The same
    // numbers would point to other faces in another family's list, so a mismatch counts as no
    // choice.
    if (!selectedFamily_ || !selectedFonts_ || selectedFonts_->first != selectedFamily_->first) {
        return checked;
    }
    // In ascending row order: the order in which the faces become assets.
    for (const int row : selectedFonts_->second) {
        // A row outside the family's list is skipped: with four faces and rows 0, 2 and 5 checked,
        // the result holds faces 0 and 2.
        if (row >= 0 && static_cast<std::size_t>(row) < selectedFamily_->second.size()) {
            checked.push_back(selectedFamily_->second[static_cast<std::size_t>(row)]);
        }
    }
    return checked;
}

// Takes one of two routes, by provider. Installed faces are resolved to files and go through
// importFontFiles(); web faces become FontSource values that are passed on with a callback ending
// in finishSourceCreation(). With another provider, or no checked face, nothing happens.
void FontPanel::createSelected() {
    if (!selectedFamily_ || !selectedFonts_) {
        return;
    }
    const std::vector<FontVariant> variants = checkedVariants();
    if (variants.empty()) {
        return;
    }
    if (providerID_ == kInstalledSource) {
        std::vector<std::filesystem::path> files;
        for (const FontVariant& variant : variants) {
            // The variant carries just a name, while the import needs a path. A face that can't be
            // resolved is logged and skipped, so the remaining faces are still imported.
            const std::optional<FontFace> face = findFontByPostScriptName(variant.fontName);
            if (!face || face->file.empty()) {
                Logger::warning("No font file for the chosen face", Logger::Extra({{"font_name", variant.fontName}}));
                continue;
            }
            files.emplace_back(face->file);
        }
        if (!files.empty()) {
            importFontFiles(files);
        }
        return;
    }
    if (providerID_ != kWebSource) {
        return;
    }
    const FontFamily family = selectedFamily_->first;
    // The callbacks below may run after the panel has been closed and deleted; the QPointer then
    // reads null and they do nothing.
    QPointer<FontPanel> self(this);
    if (const auto* update = std::get_if<Update>(&action_)) {
        if (!update->asset) {
            return;
        }
        showLoading(QStringLiteral("Creating Font"));
        // An update changes one existing asset, so it takes the first checked face and ignores the
        // rest. front() is valid because an empty list returned earlier.
        update->asset->replaceFont(FontSource(family, variants.front()), [self](Result<std::shared_ptr<Asset>> done) {
            if (self) {
                // error() is a pointer that is null on success; the error is copied into an
                // optional, where nullopt stands for success.
                self->finishSourceCreation(done.error() != nullptr ? std::optional<SyncError>(*done.error())
                                                                   : std::nullopt);
            }
        });
        return;
    }
    const Create& create = std::get<Create>(action_);
    // Each checked face gives one source, in the order of checkedVariants(). The style is set,
    // with default values, just for a new text style; otherwise it stays nullopt.
    std::vector<std::shared_ptr<const AssetSource>> sources;
    for (const FontVariant& variant : variants) {
        sources.push_back(std::make_shared<FontSource>(
            family, variant, create.textStyle ? std::optional<FontSource::Style>(FontSource::Style{}) : std::nullopt));
    }
    showLoading(QStringLiteral("Creating Font"));
    Asset::createFromSource(sources, create.mark, [self](Result<std::vector<std::shared_ptr<Item>>> done) {
        if (self) {
            self->finishSourceCreation(done.error() != nullptr ? std::optional<SyncError>(*done.error())
                                                               : std::nullopt);
        }
    });
}

// Ends both web routes, create and update. The loading state goes away whatever the outcome; after
// an error the modal stays open behind the alert so that another face can be tried, and on success
// it is dismissed.
void FontPanel::finishSourceCreation(const std::optional<SyncError>& error) {
    hideLoading();
    if (error) {
        presentAlert(QStringLiteral("Unable to create asset"), QString::fromStdString(error->message));
        return;
    }
    if (ModalController* modal = parentModalController()) {
        modal->dismiss();
    }
}

void FontPanel::presentAlert(const QString& title, const QString& message) {
    auto* alert = new AlertController(title, StyledText(message.toStdString()), std::nullopt, QStringLiteral("Okay"));
    alert->present(this);
    // After present(), a parent modal controller is the sign that the alert is really on show.
    // Without one, nobody could close it, so it is released here.
    if (alert->parentModalController() == nullptr) {
        alert->deleteLater();  // the panel is in no visible window
    }
}

void FontPanel::chooseFile() {
    // While a chooser is open, a further request brings it to the front instead of stacking a
    // second dialog.
    if (fileChooser_) {
        fileChooser_->raise();
        return;
    }
    // The dialog belongs to the window, not to the panel, so it can outlive the panel; the
    // connection below therefore uses the panel as its context and ends with it.
    auto* dialog = new QFileDialog(window(), QStringLiteral("Select a Font"));
    dialog->setObjectName(QStringLiteral("fontFileChooser"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Set ahead of the other properties, as Qt expects; the custom labels below then apply to Qt's
    // own dialog.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(kFontFileFilter);
    dialog->setLabelText(QFileDialog::FileType, QStringLiteral("Select a TTF, OTF, or WOFF font file"));
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
    dialog->setWindowModality(Qt::WindowModal);
    fileChooser_ = dialog;
    QPointer<FontPanel> self(this);
    connect(dialog, &QFileDialog::fileSelected, this, [self](const QString& file) {
        if (self && !file.isEmpty()) {
            self->importFontFiles({std::filesystem::path(file.toStdString())});
        }
    });
    // open() returns at once. The choice arrives later through fileSelected, which isn't emitted
    // on cancel, so cancelling changes nothing.
    dialog->open();
}

// Serves both the file chooser and the installed faces. An update replaces the asset's file before
// this method returns; a create starts a job that reports through the callbacks below.
void FontPanel::importFontFiles(const std::vector<std::filesystem::path>& urls) {
    if (const auto* update = std::get_if<Update>(&action_)) {
        AssetImport job(urls);
        const std::vector<std::shared_ptr<ImportItem>> items = job.processedItems();
        if (items.empty() || !update->asset) {
            return;
        }
        try {
            // Takes the first item, since an asset being updated has one file to replace. Failure
            // is reported by an exception, so reaching the code after the catch means that the
            // replacement succeeded.
            update->asset->replaceFile(*items.front());
        } catch (const std::exception& error) {
            // The size limit or an unreadable file: the panel stays for another try.
            presentAlert(QStringLiteral("Unable to create asset"), QString::fromUtf8(error.what()));
            return;
        }
        Session::pushCurrent();
        if (ModalController* modal = parentModalController()) {
            modal->dismiss();
        }
        return;
    }
    const Create& create = std::get<Create>(action_);
    showLoading(QStringLiteral("Creating Font"));
    auto job = std::make_shared<AssetImport>(urls);
    QPointer<FontPanel> self(this);
    // Copied by value because `create` refers into action_, which belongs to the panel and may be
    // gone when the progress callback runs.
    const bool textStyle = create.textStyle;
    job->createAll(
        create.mark.container(), create.mark.item(),
        [](AssetImport&, std::int64_t, const AssetImport::ImportWarning&, const AssetImport::Reply& reply) {
            // Fonts are added as asked, whatever the kit holds already.
            reply(AssetImport::ImportErrorResponse::create(), true);
        },
        [self, textStyle](AssetImport& import, const AssetImport::ProgressState& state) {
            using Kind = AssetImport::ProgressState::Kind;
            switch (state.kind) {
            case Kind::creating:
                // The key goes on the items at the start of creation. With three files, the report
                // with 0 completed adds it and those with 1 or 2 completed don't.
                if (state.completed == 0 && textStyle) {
                    for (const std::shared_ptr<ImportItem>& item : import.importItems()) {
                        item->add(nlohmann::json::object(), kFontPanelTextStyleKey);
                    }
                }
                break;
            case Kind::failed:
                if (self) {
                    // A failure report may carry no error of its own; the general one then gives
                    // the alert something to say.
                    self->importFailed(state.error.value_or(
                        SyncError(SyncError::Code::unknown, "There was a problem adding assets to Plimo")));
                }
                break;
            case Kind::finished:
                // Stands outside the check of `self`: the assets have been created even if the
                // panel was closed meanwhile, and the session still has to be pushed.
                Session::pushCurrent();
                if (self) {
                    self->hideLoading();
                    if (ModalController* modal = self->parentModalController()) {
                        modal->dismiss();
                    }
                }
                break;
            case Kind::processing:
            case Kind::preparing: break;
            }
        });
}

// Lifts the loading state before the alert and leaves the modal open. The error's code picks the
// title; the message is shown in either case.
void FontPanel::importFailed(const SyncError& error) {
    hideLoading();
    presentAlert(error.code == SyncError::Code::invalidFile
                     ? QStringLiteral("The assets you are trying to add are not supported")
                     : QStringLiteral("Error"),
                 QString::fromStdString(error.message));
}

}  // namespace plimo::app
