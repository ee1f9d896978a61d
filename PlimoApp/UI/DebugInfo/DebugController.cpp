/*
 * Builds the maintenance screen and carries out what its buttons ask. The nested option list is
 * the source of the buttons: rebuildOptions turns it into cells, and a cell's click goes through
 * select to the handler of its option. Handlers that need an answer open an alert or the save
 * panel, and the work goes on in its callback; alert callbacks that touch the screen hold it
 * through a QPointer. The reset-sync flag is kept by Session, so labels and actions read it there.
 * Resetting data keeps an order: check the user, log out, move the files, relaunch.
 */
#include "PlimoApp/UI/DebugInfo/DebugController.hpp"

#include <QDate>
#include <QFileDialog>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <system_error>

#include "Platform/Defaults/UserDefaults.hpp"
#include "Platform/Files/FileSystem.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Session/InfoFile.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Session/SessionConfig.hpp"
#include "PlimoApp/Extensions/RevealInFolder.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/AttributedButton.hpp"
#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/Toast.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQImageView.hpp"
#include "PlimoApp/UI/DebugInfo/DebugMenuCell.hpp"
#include "PlimoApp/UI/Shell/MadeByButton.hpp"

namespace plimo::app {
namespace {

constexpr int kDebugLogoSide = 96;

// Reads the flag afresh at each call, so the label a cell gets and what its click does follow the
// same state, even when the flag was set before this screen was built.
bool debugResetSyncFlagSet() { return Session::loginFlags().contains(SessionConfigOptions::resetSync); }

}  // namespace

QString DebugController::title(DebugOption option) {
    switch (option) {
    case DebugOption::logout: return QStringLiteral("Log out");
    case DebugOption::resetSync: return QStringLiteral("Reset sync");
    case DebugOption::checkForUpdates: return QStringLiteral("Check for updates");
    case DebugOption::resetDatabase: return QStringLiteral("Reset Plimo");
    case DebugOption::sendLogs: return QStringLiteral("Usage logs");
    }
    // Reached only by a value outside the enumeration; a new option needs a case above, or its
    // button is built with an empty label.
    return {};
}

// The two starting sections are the inner lists of options_, in the order shown; mousePressEvent
// takes a count above two as "revealed", so a further starting section would need that test
// changed as well. optionLayout_ is built on optionList_, which therefore has to stay declared
// before it in the class.
DebugController::DebugController(Hooks hooks, QWidget* parent)
    : RootController(parent),
      hooks_(std::move(hooks)),
      options_{{DebugOption::checkForUpdates, DebugOption::logout}, {DebugOption::resetSync, DebugOption::sendLogs}},
      logo_(new VQImageView(this)),
      optionList_(new QWidget(this)),
      optionLayout_(new QVBoxLayout(optionList_)),
      madeByButton_(makeMadeByButton(this)),
      continueButton_(new VQButton(this)) {
    setObjectName(QStringLiteral("debugController"));
    logo_->setObjectName(QStringLiteral("debugLogo"));
    logo_->setFixedSize(kDebugLogoSide, kDebugLogoSide);
    logo_->setImage(iconImage(QStringLiteral("logo"), QSize(kDebugLogoSide, kDebugLogoSide), 2));
    // Clicks on the logo count towards the reveal; the view itself takes none.
    logo_->setAttribute(Qt::WA_TransparentForMouseEvents);
    optionLayout_->setContentsMargins(0, 0, 0, 0);
    optionLayout_->setSpacing(8);
    optionList_->setFixedWidth(240);
    continueButton_->setObjectName(QStringLiteral("continueButton"));
    continueButton_->setTitle(QStringLiteral("Continue to Plimo"));
    continueButton_->applyThemeStyle(ThemeStyle::plain);
    continueButton_->setFixedSize(160, 28);
    // Each hook may be left empty, and calling an empty std::function throws, hence the test here
    // and before the other hooks.
    connect(continueButton_, &QAbstractButton::clicked, this, [this] {
        if (hooks_.continueToPlimo) {
            hooks_.continueToPlimo();
        }
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 40, 24, 20);
    layout->setSpacing(16);
    // The stretches of 1 here and 2 below share the spare height one to two: with 300 to spare,
    // 100 goes above the logo and 200 between the button and the credit line. The group so sits
    // above the middle and the credit line stays at the bottom.
    layout->addStretch(1);
    layout->addWidget(logo_, 0, Qt::AlignHCenter);
    layout->addWidget(optionList_, 0, Qt::AlignHCenter);
    layout->addWidget(continueButton_, 0, Qt::AlignHCenter);
    layout->addStretch(2);
    layout->addWidget(madeByButton_, 0, Qt::AlignHCenter);
    rebuildOptions();
}

DebugController::~DebugController() = default;

// Makes the cells anew from options_, for the constructor and again when the third section is
// revealed. The old cells go first from cells_, so that cell() cannot hand out one that is waiting
// for deletion.
void DebugController::rebuildOptions() {
    for (const auto& [option, cell] : cells_) {
        cell->deleteLater();
    }
    cells_.clear();
    // takeAt passes ownership of the layout item to the caller. Deleting the item frees only the
    // layout's entry, spacings included, and not the button it stood for; the loop above has seen
    // to the buttons.
    while (QLayoutItem* item = optionLayout_->takeAt(0)) {
        delete item;
    }
    for (std::size_t section = 0; section < options_.size(); ++section) {
        if (section > 0) {
            optionLayout_->addSpacing(8);  // the sections' own insets, 8 above and below
        }
        for (const DebugOption option : options_[section]) {
            auto* cell = new DebugMenuCell(optionList_);
            cell->setText(title(option));
            // A flag that is already set turns the button into its own undo, so the label has to
            // say so from the start; resetSyncSelected changes the text later without a rebuild.
            if (option == DebugOption::resetSync && debugResetSyncFlagSet()) {
                cell->setText(QStringLiteral("Reset Sync - Cancel"));
            }
            // The option is captured by value because the loop variable is gone by the time of the
            // click.
            connect(cell, &QAbstractButton::clicked, this, [this, option] { select(option); });
            optionLayout_->addWidget(cell);
            cells_.emplace_back(option, cell);
        }
    }
}

// Searches the cells on show and gives null for an option without one, such as resetDatabase
// before the reveal; callers test for that.
DebugMenuCell* DebugController::cell(DebugOption option) const {
    for (const auto& [shown, cell] : cells_) {
        if (shown == option) {
            return cell;
        }
    }
    return nullptr;
}

void DebugController::mousePressEvent(QMouseEvent* event) {
    RootController::mousePressEvent(event);
    if (options_.size() > 2) {
        return;  // revealed already
    }
    // The hit area is a square around the logo's centre, larger than the logo itself. With the
    // centre at x = 300 it starts at 190 and is 220 wide, so 190 to 409 count and 410 does not.
    // The logo is a child of this widget, so its geometry and the event's position share one
    // coordinate system.
    const QPoint centre = logo_->geometry().center();
    const QRect hit(centre.x() - kLogoHitSide / 2, centre.y() - kLogoHitSide / 2, kLogoHitSide, kLogoHitSide);
    if (!hit.contains(event->position().toPoint())) {
        // A press elsewhere that reaches this widget starts the count over: four hits, a miss and
        // one more hit leave it at 1.
        clickCount_ = 0;
        return;
    }
    clickCount_ += 1;
    if (clickCount_ >= kRevealCount) {
        // The fifth hit adds the section and rebuilds the list. With three sections the test at
        // the top returns early from then on, so the section is added once and the count stays at
        // 5.
        options_.push_back({DebugOption::resetDatabase});
        rebuildOptions();
    }
}

// The alerts of this screen all pass through here, which gives them one object name to be found
// by.
void DebugController::present(AlertController* alert) {
    alert->setObjectName(QStringLiteral("debugAlert"));
    alert->present(this);
}

void DebugController::select(DebugOption option) {
    switch (option) {
    case DebugOption::resetSync: resetSyncSelected(); return;
    case DebugOption::checkForUpdates:
        if (hooks_.checkForUpdates) {
            hooks_.checkForUpdates();
        }
        return;
    case DebugOption::resetDatabase: resetDatabaseSelected(); return;
    case DebugOption::sendLogs: sendLogsSelected(); return;
    case DebugOption::logout: logoutSelected(); return;
    }
}

// Works as a toggle. Cancelling a planned reset happens at once, while planning one asks first and
// sets the flag only in the alert's action.
void DebugController::resetSyncSelected() {
    if (debugResetSyncFlagSet()) {
        // Clears one bit and keeps the other login flags: if the flag were 4 and the value 5, the
        // result would be 1. The action below does the reverse with an or, 1 back to 5, and
        // setting it twice changes nothing.
        Session::setLoginFlags(
            SessionConfigOptions(Session::loginFlags().rawValue() & ~SessionConfigOptions::resetSync));
        if (DebugMenuCell* row = cell(DebugOption::resetSync)) {
            row->setText(QStringLiteral("Reset Sync"));
        }
        return;
    }
    auto* alert =
        new AlertController(QStringLiteral("Reset Sync?"),
                            StyledText("Plimo will update synced content with the latest data from Plimo Cloud."),
                            std::nullopt, QStringLiteral("Cancel"));
    alert->addAction(QStringLiteral("Reset"), AlertAction::Style::primary,
                     [self = QPointer<DebugController>(this)](AlertAction&, bool) {
                         Session::setLoginFlags(
                             SessionConfigOptions(Session::loginFlags().rawValue() | SessionConfigOptions::resetSync));
                         // The flag is set whether or not the screen still exists; only the new
                         // label needs it.
                         if (self) {
                             if (DebugMenuCell* row = self->cell(DebugOption::resetSync)) {
                                 row->setText(QStringLiteral("Reset Sync - Cancel"));
                             }
                         }
                     });
    present(alert);
}

// The session ends before the alert appears, so the alert reports and does not ask. "Okay" leaves
// the user on this screen, logged out; the other button goes on to the login.
void DebugController::logoutSelected() {
    Session::logOut();
    auto* alert = new AlertController(QStringLiteral("Session Ended"), StyledText("You have been logged out."),
                                      std::nullopt, QStringLiteral("Okay"));
    alert->addAction(QStringLiteral("Continue to Login"), AlertAction::Style::defaultStyle,
                     [self = QPointer<DebugController>(this)](AlertAction&, bool) {
                         if (self && self->hooks_.showLogin) {
                             self->hooks_.showLogin();
                         }
                     });
    present(alert);
}

void DebugController::resetDatabaseSelected() {
    log::info("Launch reset initiated");
    auto* alert = new AlertController(QStringLiteral("Reset plimo data"),
                                      StyledText("Any kits, sections, and assets that have not been synced to Plimo "
                                                 "Cloud will be lost. Are you sure you want to continue?"),
                                      QStringLiteral("I understand, I may lose content."), QStringLiteral("Cancel"));
    // The alert must stay open when the box is not ticked, so the action below closes it itself
    // once the user has agreed.
    alert->setAutoDismiss(false);
    // The action needs the alert it belongs to, both to show the toast on it and to close it. A
    // QPointer turns null if the alert is deleted first, where a plain pointer would dangle.
    QPointer<AlertController> held(alert);
    alert->addAction(QStringLiteral("Reset Plimo"), AlertAction::Style::defaultStyle,
                     [self = QPointer<DebugController>(this), held](AlertAction&, bool understood) {
                         if (!understood) {
                             if (held) {
                                 auto* toast = new Toast(QStringLiteral("Do you understand?"));
                                 toast->show(held, 3.0);
                             }
                             return;
                         }
                         if (held) {
                             held->dismissAlert();
                         }
                         if (self) {
                             self->resetLocalData();
                         }
                     });
    present(alert);
}

std::vector<std::filesystem::path> DebugController::resetTargets(const std::filesystem::path& contentDirectory,
                                                                 const std::optional<std::string>& currentUser) {
    if (!currentUser) {
        return {contentDirectory};
    }
    // The id names exactly one store file (and its journal companions); an id that
    // cannot name a file matches nothing, so no other user's files are touched.
    const std::optional<std::filesystem::path> store = SessionConfig::dbURL(*currentUser);
    if (!store) {
        return {};
    }
    // Candidates take only the file name from the store's path and are looked up in the given
    // directory. For a store named "a.db" they are "a.db", "a.db-wal" and "a.db-shm", and those
    // that exist are returned. A failed existence check counts as absent, so the result may be
    // empty.
    std::vector<std::filesystem::path> targets;
    const std::string name = store->filename().string();
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::filesystem::path candidate = contentDirectory / (name + suffix);
        std::error_code ignored;
        if (std::filesystem::exists(candidate, ignored)) {
            targets.push_back(candidate);
        }
    }
    return targets;
}

// Reads the user before logging out, so the targets belong to whoever was signed in when the reset
// began. An id that names no store ends the reset here, with the session untouched and no
// relaunch.
void DebugController::resetLocalData() {
    const std::optional<std::string> user = InfoFile::currentUser();
    if (user && !SessionConfig::dbURL(*user)) {
        log::warning("Error resetting data: the current user's id names no store; nothing was moved");
        return;
    }
    // The session lets go of its store before the files move.
    Session::logOut();
    for (const std::filesystem::path& target : resetTargets(Config::current()->contentDirectory(), user)) {
        try {
            moveToTrash(target);
        } catch (const std::exception& error) {
            // Stopping at the first failure leaves the earlier targets in the Trash and the
            // session logged out, and skips the relaunch. A run that finds no files to move has no
            // failure and does relaunch.
            log::warning(std::string("Error resetting data ") + error.what());
            return;
        }
    }
    if (hooks_.relaunch) {
        hooks_.relaunch();
    }
}

QString DebugController::usageLogsMessage(const QString& supportEmail) {
    if (supportEmail.isEmpty()) {
        return QStringLiteral("Please send the saved file to customer support for further assistance.");
    }
    return QStringLiteral("Please send the saved file to customer support at ") + supportEmail +
           QStringLiteral(" for further assistance.");
}

void DebugController::sendLogsSelected() {
    // One panel at a time: while one exists, a further click opens that one again and does not
    // connect a second handler.
    if (!savePanel_) {
        savePanel_ = new QFileDialog(this, QStringLiteral("Choose where to save your usage logs"));
        savePanel_->setObjectName(QStringLiteral("savePanel"));
        savePanel_->setAcceptMode(QFileDialog::AcceptSave);
        savePanel_->setWindowModality(Qt::WindowModal);
        savePanel_->setOption(QFileDialog::DontUseNativeDialog);
        savePanel_->selectFile(QStringLiteral("plimo-logs-") +
                               QDate::currentDate().toString(QStringLiteral("yy-MM-dd")));
        // finished comes for a cancelled panel too, so the clean-up runs either way. The chosen
        // files are read before the panel is let go, and deleteLater is used because the panel is
        // still emitting this signal. Clearing the pointer makes the next click build a new panel
        // with that day's name.
        connect(savePanel_, &QFileDialog::finished, this, [this](int result) {
            const QStringList chosen = savePanel_ ? savePanel_->selectedFiles() : QStringList();
            if (savePanel_) {
                savePanel_->deleteLater();
            }
            savePanel_ = nullptr;
            if (result == QDialog::Accepted && !chosen.isEmpty()) {
                saveLogs(toStdString(chosen.first()));
            }
        });
    }
    // open returns at once; the result arrives in the handler above.
    savePanel_->open();
}

void DebugController::saveLogs(const std::filesystem::path& destination) {
    const std::filesystem::path source = Config::current()->contentDirectory() / "log";
    std::error_code failure;
    std::filesystem::remove(destination, failure);  // a failure here shows as the copy's
    // The removal's error must not be taken for the copy's: a destination that could not be
    // removed may still be overwritten by the copy, and that outcome alone decides which alert
    // follows.
    failure.clear();
    std::filesystem::copy_file(source, destination, std::filesystem::copy_options::overwrite_existing, failure);
    if (failure) {
        log::warning("Could not save the usage logs: " + failure.message());
        present(new AlertController(QStringLiteral("Error"),
                                    StyledText("There was a problem retrieving your error logs, please try again."),
                                    std::nullopt, QStringLiteral("Okay")));
        return;
    }
    // A missing setting becomes an empty address, for which usageLogsMessage picks the sentence
    // without one.
    const std::optional<std::string> support = Config::settings()->string("support-email");
    auto* alert = new AlertController(QStringLiteral("Usage Logs Saved"),
                                      StyledText(toStdString(usageLogsMessage(toQString(support.value_or(""))))),
                                      std::nullopt, QStringLiteral("Okay"));
    // The path is captured by value because the button is pressed after this method has returned
    // and its reference parameter is gone.
    alert->addAction(QStringLiteral("Show in Folder"), AlertAction::Style::primary,
                     [destination](AlertAction&, bool) { revealInFolder(destination); });
    present(alert);
}

}  // namespace plimo::app
