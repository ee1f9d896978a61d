#include "PlimoApp/UI/Dashboard/KitNavigator/KitNavigatorColumn.hpp"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Models/General/TypeIdentifier.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/UI/Dashboard/KitNavigator/PageNavigatorCell.hpp"
#include "PlimoApp/UI/Dashboard/StoreChangeWatch.hpp"

namespace plimo::app {
namespace {

// Saves the main context and asks for a push, as every edit of the column does.
void saveAndPushColumnEdit() {
    if (const std::shared_ptr<Session> session = Session::current()) {
        session->saveMainMOC();
        session->push();
    }
}

}  // namespace

KitNavigatorColumn::KitNavigatorColumn(QWidget* parent) : QScrollArea(parent), content_(new QWidget) {
    setObjectName(QStringLiteral("kitNavigatorColumn"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rows_ = new QVBoxLayout(content_);
    rows_->setContentsMargins(0, 6, 0, 12);
    rows_->setSpacing(0);
    setWidget(content_);
    watch_ = std::make_unique<StoreChangeWatch>(Session::current(), [this] { reloadIfRowsChanged(); });
}

KitNavigatorColumn::~KitNavigatorColumn() = default;

std::vector<std::string> KitNavigatorColumn::rowIDs() const {
    std::vector<std::string> ids;
    if (const std::shared_ptr<KitVersion> version = version_.lock()) {
        for (const std::shared_ptr<Section>& section : version->activeSections()) {
            ids.push_back(section->id());
            for (const std::shared_ptr<Item>& item : section->items()) {
                if (item->itemType() == ItemType::heading) {
                    ids.push_back(item->id());
                }
            }
        }
    }
    return ids;
}

void KitNavigatorColumn::reloadIfRowsChanged() {
    // Names follow on their own; only a change of rows makes them again, which
    // would end a rename under way.
    if (rowIDs() != shownRowIDs_) {
        reload();
    }
}

void KitNavigatorColumn::setVersion(const std::shared_ptr<ScopeKit>& kit, const std::shared_ptr<KitVersion>& version) {
    kit_ = kit;
    version_ = version;
    reload();
}

bool KitNavigatorColumn::canEdit() const {
    const std::shared_ptr<ScopeKit> kit = kit_.lock();
    const std::shared_ptr<KitVersion> version = version_.lock();
    return kit && version && version->versionNumber() == 0 && kit->can(ScopeKit::Permission::editContent);
}

void KitNavigatorColumn::reload() {
    while (QLayoutItem* row = rows_->takeAt(0)) {
        // Later: a row may be the one whose key press is being handled.
        if (QWidget* widget = row->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete row;
    }
    headers_.clear();
    insertHeader_ = nullptr;
    const std::shared_ptr<ScopeKit> kit = kit_.lock();
    const std::shared_ptr<KitVersion> version = version_.lock();
    if (kit) {
        auto* title = new PageNavigatorCell(content_);
        title->configure(toQString(kit->name()), -1);
        rows_->addWidget(title);
    }
    if (version) {
        for (const std::shared_ptr<Section>& section : version->activeSections()) {
            auto* header = new KitNavigatorSectionHeader(content_);
            header->setDelegate(this);
            header->configure(section);
            const std::weak_ptr<Section> weak = section;
            connect(header, &KitNavigatorSectionHeader::clicked, this, [this, weak] {
                if (const std::shared_ptr<Section> chosen = weak.lock()) {
                    setSelectedSection(chosen->id());
                    emit sectionChosen(chosen);
                }
            });
            rows_->addWidget(header);
            headers_.push_back(header);
            std::vector<std::shared_ptr<Item>> items = section->items();
            std::erase_if(items,
                          [](const std::shared_ptr<Item>& item) { return item->itemType() != ItemType::heading; });
            for (const std::shared_ptr<Item>& heading : items) {
                auto* cell = new KitHeaderCell(content_);
                cell->configure(heading);
                rows_->addWidget(cell);
            }
        }
    }
    shownRowIDs_ = rowIDs();
    if (canEdit()) {
        insertHeader_ = new KitNavigatorInsertHeader(content_);
        insertHeader_->setDelegate(this);
        rows_->addWidget(insertHeader_);
    }
    rows_->addStretch(1);
}

void KitNavigatorColumn::setSelectedSection(const std::string& sectionID) {
    for (KitNavigatorSectionHeader* header : headers_) {
        const std::shared_ptr<Section> section = header->section();
        header->setSelected(section && section->id() == sectionID);
    }
}

bool KitNavigatorColumn::sectionHeaderShouldBeginEditing(KitNavigatorSectionHeader&) { return canEdit(); }

void KitNavigatorColumn::sectionHeaderDidEndEditing(KitNavigatorSectionHeader& header, const QString& text) {
    const std::shared_ptr<Section> section = header.section();
    const std::string trimmed = toStdString(text.trimmed());
    if (!section || !canEdit() || trimmed == section->name()) {
        return;
    }
    section->setName(trimmed);
    section->markModified();
    saveAndPushColumnEdit();
}

void KitNavigatorColumn::sectionHeaderDidCancelEditing(KitNavigatorSectionHeader& header) {
    // The name as it is stored comes back; leaving the field then changes nothing.
    if (const std::shared_ptr<Section> section = header.section()) {
        header.textField()->setText(toQString(section->displayName()));
    }
    header.textField()->clearFocus();
}

std::unique_ptr<QMimeData> KitNavigatorColumn::sectionHeaderDragData(KitNavigatorSectionHeader& header) {
    const std::shared_ptr<Section> section = header.section();
    if (!section || !canEdit()) {
        return nullptr;
    }
    auto data = std::make_unique<QMimeData>();
    const std::string_view type = mimeTypes("com.plimoapp.section").front();
    data->setData(QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size())),
                  QJsonDocument(QJsonObject{{"uuid", toQString(section->id())}}).toJson(QJsonDocument::Compact));
    return data;
}

void KitNavigatorColumn::insertHeaderDidEnter(KitNavigatorInsertHeader& header, const QString& text,
                                              bool returnPressed) {
    const std::shared_ptr<KitVersion> version = version_.lock();
    if (!version || !canEdit()) {
        return;
    }
    const bool hadSections = !headers_.empty();
    version->createSection(toStdString(text), nullptr);
    saveAndPushColumnEdit();
    // The rows are made again below; `header` is deleted once its key press is done.
    (void)header;
    reload();
    if (!returnPressed && hadSections && insertHeader_ != nullptr) {
        insertHeader_->beginEntry();  // Tab: ready for the next section
    }
}

}  // namespace plimo::app
