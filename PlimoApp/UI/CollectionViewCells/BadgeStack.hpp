// The row of small badges in an asset cell's upper-left corner: the item's status
// (not yet synced, sync error) and the type of Sketch assets, each a 16-point
// rounded tile, one every 18 points from the left. Tiles are rendered once per
// badge and pixel ratio and kept for the stack's life, and an unchanged badge list
// changes nothing, so frequent status refreshes make no images.
//
// A painter object in the cell's content coordinates (y down). GUI thread only.
#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "PlimoCore/Models/General/AssetType.hpp"

class QPainter;

namespace plimo::app {

class BadgeStack {
public:
    static constexpr double kTileSide = 16;
    static constexpr double kTilePitch = 18;  // a tile and the gap after it

    struct Badge {
        enum class Kind { type, uploading, error };
        Kind kind = Kind::error;
        AssetType type = AssetType::unknown;  // only for `type`

        static Badge typeBadge(AssetType type) { return {Kind::type, type}; }
        static Badge uploading() { return {Kind::uploading, AssetType::unknown}; }
        static Badge error() { return {Kind::error, AssetType::unknown}; }
        bool operator==(const Badge& other) const {
            return kind == other.kind && (kind != Kind::type || type == other.type);
        }
        bool operator<(const Badge& other) const {
            return std::pair(kind, kind == Kind::type ? type : AssetType::unknown) <
                   std::pair(other.kind, other.kind == Kind::type ? other.type : AssetType::unknown);
        }
    };

    const std::vector<Badge>& badges() const { return badges_; }
    // Stores `badges` and lays them out; false (and nothing changes) when the list
    // equals the one shown.
    bool setBadges(std::vector<Badge> badges);

    // The stack's top-left corner in the content's coordinates (2, 2 at first).
    QPointF origin() const { return origin_; }
    void setOrigin(const QPointF& origin) { origin_ = origin; }
    // Kind::tilePitch wide per badge, a tile high.
    QRectF frame() const;
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }

    // The badge whose tile holds `point` (content coordinates); none for a hidden
    // stack, a point outside it, or a point in the gap between two tiles.
    std::optional<Badge> badge(const QPointF& point) const;

    // The tile of `badge` at `ratio` device pixels per point, made on first use.
    const QImage& tile(const Badge& badge, double ratio);
    // Tiles made so far, every badge and ratio together.
    std::size_t cachedTileCount() const { return tiles_.size(); }

    void paint(QPainter& painter, double ratio);

private:
    static QImage makeTile(const Badge& badge, double ratio);

    std::vector<Badge> badges_;
    QPointF origin_{2, 2};
    bool hidden_ = false;
    std::map<std::pair<Badge, double>, QImage> tiles_;
};

}  // namespace plimo::app
