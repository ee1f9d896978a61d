/*
 * Carries a screenshot from the folder watch to an item or a notice. The detector's callback
 * enters didDetectScreenshot, which checks session, space, picture and preferences, and then
 * either imports at once or posts a notice. A failed store goes through notStored into `toRetry_`,
 * and the timer later sends those paths through didDetectScreenshot again. Clicks on notices come
 * back through activate, which has only the user info map written at posting to go by.
 */
#include "PlimoApp/UI/Dashboard/DashboardScreenshots.hpp"

#include <QFileInfo>
#include <QImage>
#include <QTimer>
#include <QUrl>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "Platform/Image/ImageInput.hpp"
#include "Platform/Image/ImageReader.hpp"
#include "PlimoCore/ImageStore/ImageStore.hpp"
#include "PlimoCore/Import/AssetImport.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Models/General/LifecycleStatus.hpp"
#include "PlimoCore/Models/General/MetaKey.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/Extensions/ImageConversion.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/Misc/NavPoint.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/ScreenshotDetector.hpp"
#include "PlimoApp/UI/Notifications/DesktopNotifier.hpp"
#include "PlimoApp/UI/Panels/FileImportPanel.hpp"
#include "PlimoApp/UI/Panels/ScreenshotPrefsController.hpp"

namespace plimo::app {
namespace {

// These strings are written into a notice's user info and compared again in activate, so both
// sides must use the same constants.
const QString kScreenshotActionKey = QStringLiteral("action");
const QString kViewAssetAction = QStringLiteral("ViewAsset");
const QString kImportScreenshotAction = QStringLiteral("ImportScreenshot");

// Only the exact text "true" counts; an unset preference or any other value is false.
bool screenshotPreferenceIsTrue(const Session& session, PreferenceKey key) {
    return session.preference(key) == std::optional<std::string>("true");
}

// The 100-point picture of a notice: the screenshot fitted into 300 points, then
// cropped to a square.
std::optional<QImage> screenshotThumbnail(const std::filesystem::path& path) {
    std::optional<Image> decoded;
    try {
        decoded = decodeImage(ImageInput::file(path), true);
    } catch (const std::exception& failure) {
        // `decoded` stays empty after a throw, so the caller sees a missing picture instead of an
        // exception.
        log::error(std::string("Reading the screenshot failed [") + failure.what() + "]");
    }
    if (!decoded) {
        return std::nullopt;
    }
    const Image fitted = ImageStore::createThumbnail(*decoded, {300, 300}, false);
    const double side = DashboardScreenshots::kThumbnailSize;
    return toQImage(ImageStore::scaleToSize(fitted, {side, side}, true));
}

}  // namespace

// Sets up the notice clicks and the retry timer only. Nothing is watched until startDetection is
// called.
DashboardScreenshots::DashboardScreenshots(DashboardController& dashboard)
    : dashboard_(&dashboard), notifier_(std::make_unique<DesktopNotifier>()), retryTimer_(std::make_unique<QTimer>()) {
    QObject::connect(notifier_.get(), &DesktopNotifier::activated, &dashboard,
                     [this](const QVariantMap& userInfo) { activate(userInfo); });
    retryTimer_->setSingleShot(true);
    retryTimer_->setInterval(kRetryMilliseconds);
    // The timer lives inside this object, so the call never outlives it.
    QObject::connect(retryTimer_.get(), &QTimer::timeout, [this] { retry(); });
}

// Defined here because the header only forward-declares the types behind the unique_ptr members,
// and deleting them needs the full types.
DashboardScreenshots::~DashboardScreenshots() = default;

void DashboardScreenshots::startDetection() {
    if (detector_) {
        return;
    }
    // The folder is read once, at the start; a later change of it takes effect through
    // folderChanged.
    detector_ = std::make_unique<ScreenshotDetector>(ScreenshotPrefsController::screenshotFolder());
    // The detector lives inside this object, so the callback never outlives it.
    detector_->newFileCallback = [this](const std::filesystem::path& path) { didDetectScreenshot(path); };
    log::info("Screenshot detection watches " + toStdString(detector_->folder()));
}

void DashboardScreenshots::stopDetection() { detector_.reset(); }

// If a retry is already waiting, QTimer starts its wait again with the new interval.
void DashboardScreenshots::setRetryMilliseconds(int milliseconds) { retryTimer_->setInterval(milliseconds); }

void DashboardScreenshots::folderChanged() {
    // Restarts only when the folder really differs. With detection off nothing is done, as the
    // next start reads the current folder anyway.
    if (detector_ && detector_->folder() != ScreenshotPrefsController::screenshotFolder()) {
        stopDetection();
        startDetection();
    }
}

// Entered by the detector for a new file and by retry for a kept one. Session, space and
// preferences are read afresh on each call, so a kept screenshot follows the settings of the
// moment and may end as a plain import notice.
void DashboardScreenshots::didDetectScreenshot(const std::filesystem::path& path) {
    const std::shared_ptr<Session> session = dashboard_ ? dashboard_->session() : nullptr;
    if (!session) {
        log::info("A screenshot arrived without a session; left alone");
        return;
    }
    // Without a space the file is not decoded at all; that case and an unreadable picture leave
    // through the same exit below.
    const std::optional<QImage> thumbnail = dashboard_->scope() ? screenshotThumbnail(path) : std::nullopt;
    if (!thumbnail) {
        log::error("Unable to load screenshot image");
        return;
    }
    if (!screenshotPreferenceIsTrue(*session, PreferenceKey::screenshotDetection)) {
        stopDetection();  // frees the detector that called us; nothing of it is used after this
        return;
    }
    if (session->preference(PreferenceKey::screenshotImportMethod) == std::optional<std::string>("auto")) {
        const std::shared_ptr<ScopeKit> kit = rememberedKit(*session);
        if (kit && isUsable(*kit)) {
            autoImport(*session, *kit, path, *thumbnail);
            return;
        }
        // Storing "ask" sends later screenshots straight to the notice. This one falls through to
        // it as well, so it is not lost with the kit.
        session->set("ask", PreferenceKey::screenshotImportMethod);
        session->removePreference(PreferenceKey::screenshotAutoImportKit);
    }
    // Only the last suffix is cut: "Shot 10.42.png" becomes "Shot 10.42".
    const QString name = QFileInfo(toQString(path.string())).completeBaseName();
    notifier_->post({.title = name,
                     .text = QStringLiteral("Import your screenshot to Plimo"),
                     .image = *thumbnail,
                     .userInfo = {{kScreenshotActionKey, kImportScreenshotAction},
                                  {QStringLiteral("fileURL"),
                                   QUrl::fromLocalFile(toQString(path.string())).toString(QUrl::FullyEncoded)}},
                     .clickable = true});
}

// A remembered kit ID wins. Otherwise a remembered section is followed through its version to the
// kit, whose ID is then stored, so the next call takes the first branch.
std::shared_ptr<ScopeKit> DashboardScreenshots::rememberedKit(Session& session) const {
    if (const std::optional<std::string> kitID = session.preference(PreferenceKey::screenshotAutoImportKit)) {
        return ScopeKit::fetchOwner(*kitID);
    }
    const std::optional<std::string> sectionID = session.preference(PreferenceKey::_screenshotAutoImportGroup);
    if (!sectionID) {
        return nullptr;
    }
    // Cleared before the lookup, so a section that leads to no kit is tried just once; the next
    // call finds neither preference and returns null.
    session.removePreference(PreferenceKey::screenshotAutoImportKit);
    session.removePreference(PreferenceKey::_screenshotAutoImportGroup);
    const std::shared_ptr<Section> section = Section::fetch(*sectionID, std::int64_t{0});
    const std::shared_ptr<KitVersion> version = section ? section->version() : nullptr;
    std::shared_ptr<ScopeKit> kit = version ? version->source() : nullptr;
    if (kit) {
        session.set(kit->kitID(), PreferenceKey::screenshotAutoImportKit);
    }
    return kit;
}

// The draft is tested before its trash status is read, as a kit can be without one. autoImport
// dereferences the draft and relies on this check having passed.
bool DashboardScreenshots::isUsable(const ScopeKit& kit) {
    const std::shared_ptr<KitVersion> draft = kit.draft();
    return kit.can(ScopeKit::Permission::editContent) && draft && draft->trashStatus() == TrashStatus::active;
}

void DashboardScreenshots::autoImport(Session& session, ScopeKit& kit, const std::filesystem::path& path,
                                      const QImage& thumbnail) {
    log::debug("Creating asset from screenshot!");
    AssetImport anImport({path});
    if (anImport.processedItems().empty()) {
        return;
    }
    // Has to be set before the save below, which is the call that carries out the import.
    anImport.deleteOriginals = screenshotPreferenceIsTrue(session, PreferenceKey::screenshotDeleteOriginals);
    const AssetImport::StoredImport stored = anImport.autoCreateAndSave(*kit.draft());
    if (stored.failure) {
        log::error("Error auto creating item from screenshot [" + *stored.failure + "]");
        notStored(path, kit, thumbnail, *stored.failure);
        return;
    }
    // Stored now, so the path is forgotten; should the same path fail again later, the user is
    // told anew.
    announced_.erase(path);
    const std::vector<std::shared_ptr<Item>>& created = stored.items;
    if (created.empty()) {
        log::error("Error auto creating item from screenshot");
        return;
    }
    // Pushed only once an item exists; the failure exits above leave without a push.
    session.push();
    notifier_->post({.title = QFileInfo(toQString(path.string())).completeBaseName(),
                     .text = QStringLiteral("Your screenshot was added to ") + toQString(kit.name()),
                     .image = thumbnail,
                     .userInfo = {{kScreenshotActionKey, kViewAssetAction},
                                  {QStringLiteral("itemID"), toQString(created.front()->id())}}});
    Session::trackEvent("Imported Screenshot", {{"method", "auto"}});
}

void DashboardScreenshots::notStored(const std::filesystem::path& path, const ScopeKit& kit, const QImage& thumbnail,
                                     const std::string& reason) {
    toRetry_.insert(path);
    // One timer serves all kept screenshots, and a running one is left alone so that new failures
    // do not put off older ones. With 60 seconds, failures at 0 and 40 seconds are both tried at
    // 60.
    if (!retryTimer_->isActive()) {
        retryTimer_->start();
    }
    // insert reports false for a path already in the set, so repeated failures of one file give a
    // single notice.
    if (!announced_.insert(path).second) {
        return;  // said at its first try
    }
    notifier_->post({.title = QFileInfo(toQString(path.string())).completeBaseName(),
                     .text = QStringLiteral("Your screenshot could not be added to ") + toQString(kit.name()) +
                             QStringLiteral(". ") + toQString(reason) + QStringLiteral(" Plimo will try again."),
                     .image = thumbnail,
                     .userInfo = {{kScreenshotActionKey, kImportScreenshotAction},
                                  {QStringLiteral("fileURL"),
                                   QUrl::fromLocalFile(toQString(path.string())).toString(QUrl::FullyEncoded)}},
                     .clickable = true});
}

// The single-shot timer is no longer active when this runs, so a try that fails again starts it
// for the next round. Taking the set out first also keeps notStored from inserting into the set
// being walked.
void DashboardScreenshots::retry() {
    // Each try may keep its screenshot for the next one again.
    const std::set<std::filesystem::path> waiting = std::exchange(toRetry_, {});
    for (const std::filesystem::path& path : waiting) {
        std::error_code ignored;
        // The error code form does not throw. A file that cannot be checked is treated like one
        // that is gone: it is dropped and its announcement forgotten.
        if (!std::filesystem::exists(path, ignored)) {
            announced_.erase(path);
            continue;
        }
        didDetectScreenshot(path);
    }
}

// Does nothing without a dashboard showing a space, or for an action it does not know.
void DashboardScreenshots::activate(const QVariantMap& userInfo) {
    if (!dashboard_ || !dashboard_->scope()) {
        return;
    }
    const QString action = userInfo.value(kScreenshotActionKey).toString();
    if (action == kViewAssetAction) {
        const QString itemID = userInfo.value(QStringLiteral("itemID")).toString();
        if (itemID.isEmpty()) {
            log::error("No ID available in userInfo for screenshot notification");
            return;
        }
        // The item may have gone since the notice was posted. A missing item, version or kit all
        // end as a null `kit`, so one test covers the three.
        const std::shared_ptr<Item> item = Item::fetch(toStdString(itemID), std::int64_t{0});
        const std::shared_ptr<KitVersion> version = item ? item->version() : nullptr;
        const std::shared_ptr<ScopeKit> kit = version ? version->source() : nullptr;
        if (!kit) {
            log::error("Item not found after importing screenshot");
            return;
        }
        dashboard_->navigate(NavPoint::kit(kit, KitNavPoint::item(item)));
    } else if (action == kImportScreenshotAction) {
        // The address was written percent-encoded and toLocalFile decodes it: "a b.png" travels as
        // "a%20b.png" and comes back with its space.
        const QUrl url(userInfo.value(QStringLiteral("fileURL")).toString());
        if (!url.isValid() || !url.isLocalFile()) {
            log::error("No fileURL in userInfo while importing screenshot");
            return;
        }
        FileImportPanel::presentScreenshot(*dashboard_, toStdString(url.toLocalFile()));
    }
}

}  // namespace plimo::app
