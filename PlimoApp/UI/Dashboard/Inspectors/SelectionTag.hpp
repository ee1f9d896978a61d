// One distinct tag of several selected assets: the tag as first met, and how many
// of the assets carry it. Tags are the same when they match without regard to
// case; they list by count, larger first, then by their lower-cased text. A value.
#pragma once

#include <QString>
#include <cstddef>
#include <functional>

namespace plimo::app {

struct Tag {
    QString string;  // as spelled on the first asset that carried it
    QString key;     // `string` lower-cased: what tags are matched by
    int count = 0;   // assets whose keywords hold the tag

    // A tag of `text` carried by `count` assets.
    static Tag make(const QString& text, int count = 1) { return Tag{text, text.toLower(), count}; }

    friend bool operator==(const Tag& lhs, const Tag& rhs) { return lhs.key == rhs.key; }
    // The listing order.
    friend bool operator<(const Tag& lhs, const Tag& rhs) {
        return lhs.count != rhs.count ? lhs.count > rhs.count : lhs.key < rhs.key;
    }
};

struct TagHash {
    std::size_t operator()(const Tag& tag) const { return qHash(tag.key); }
};

}  // namespace plimo::app
