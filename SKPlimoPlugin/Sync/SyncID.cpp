/*
 * Creates sync ids and tests text for their form; the two must agree on case, length and dashes,
 * so that a created id passes the test.
 */
#include "SKPlimoPlugin/Sync/SyncID.hpp"

#include <QUuid>

namespace skp {

bool isCanonicalSyncID(std::string_view text) {
    if (text.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') {
                return false;
            }
        } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

// QUuid writes its digits in lower case, which isCanonicalSyncID() refuses, hence toUpper().
std::string makeSyncID() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString(); }

}  // namespace skp
