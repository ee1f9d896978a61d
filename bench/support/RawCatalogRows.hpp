// The bare sqlite3 rows of new assets and their items, as the store writes them,
// for benchmarks that compare asset creation, imports and moves with raw SQL.
// Header-only, for bench/ programs.
#pragma once

#include <cstdint>
#include <string>

#include <sqlite3.h>

#include "bench/support/RawSqlite.hpp"

namespace plimo::bench {

// Prepared inserts of one asset row (of `type`, "PNG" unless given) and one asset
// item row at a time, in the kit "K1", space "S1", version row `versionRow`.
class RawCatalogRows {
public:
    explicit RawCatalogRows(sqlite3* db, const std::string& type = "PNG") : db_(db) {
        asset_ = prepareChecked(
            db, ("INSERT INTO \"Asset\" (\"row_version\", \"id\", \"scopeID\", \"type\", \"name\", \"keywords\", "
                 "\"createdBy\", \"fileHash\", \"fileSize\", \"width\", \"height\", \"createdAt\", \"updatedAt\", "
                 "\"fileUpdatedAt\", \"isDownloaded\", \"isFileNew\", \"hasUpdates\", \"syncError\") "
                 "VALUES (1, ?, 'S1', '" +
                 type + "', ?, '', '42', ?, ?, 1, 1, ?, ?, ?, 1, 1, 0, 0)")
                    .c_str());
        item_ = prepareChecked(
            db,
            "INSERT INTO \"Item\" (\"row_version\", \"id\", \"kitID\", \"type\", \"status\", \"assetID\", "
            "\"createdBy\", \"createdAt\", \"updatedAt\", \"hasUpdates\", \"syncError\", \"version\", \"asset\", "
            "\"section\", \"sectionID\", \"displayOrder\") "
            "VALUES (1, ?, ?, 'asset', 'active', ?, '42', ?, ?, 1, 0, ?, ?, ?, ?, ?)");
    }
    ~RawCatalogRows() {
        sqlite3_finalize(asset_);
        sqlite3_finalize(item_);
    }
    RawCatalogRows(const RawCatalogRows&) = delete;
    RawCatalogRows& operator=(const RawCatalogRows&) = delete;

    // Inserts an asset row; returns its row id.
    std::int64_t insertAsset(const std::string& id, const std::string& name, const std::string& hash, std::int64_t size,
                             std::int64_t now) {
        bindCopiedText(asset_, 1, id);
        bindCopiedText(asset_, 2, name);
        bindCopiedText(asset_, 3, hash);
        sqlite3_bind_int64(asset_, 4, size);
        for (int column = 5; column <= 7; ++column) {
            sqlite3_bind_int64(asset_, column, now);
        }
        stepChecked(db_, asset_);
        return sqlite3_last_insert_rowid(db_);
    }

    // Where an item row goes: its kit, version row, and section (row 0: none).
    struct Place {
        std::string kitID = "K1";
        std::int64_t versionRow = 1;
        std::int64_t sectionRow = 0;
        std::string sectionID;
    };
    // Inserts an active item row placing the asset `assetID` (row `assetRow`).
    void insertItem(const std::string& id, const std::string& assetID, std::int64_t assetRow, const Place& place,
                    double displayOrder, std::int64_t now) {
        bindCopiedText(item_, 1, id);
        bindCopiedText(item_, 2, place.kitID);
        bindCopiedText(item_, 3, assetID);
        sqlite3_bind_int64(item_, 4, now);
        sqlite3_bind_int64(item_, 5, now);
        sqlite3_bind_int64(item_, 6, place.versionRow);
        sqlite3_bind_int64(item_, 7, assetRow);
        if (place.sectionRow > 0) {
            sqlite3_bind_int64(item_, 8, place.sectionRow);
            bindCopiedText(item_, 9, place.sectionID);
        } else {
            sqlite3_bind_null(item_, 8);
            sqlite3_bind_null(item_, 9);
        }
        sqlite3_bind_double(item_, 10, displayOrder);
        stepChecked(db_, item_);
    }

private:
    sqlite3* db_;
    sqlite3_stmt* asset_ = nullptr;
    sqlite3_stmt* item_ = nullptr;
};

}  // namespace plimo::bench
