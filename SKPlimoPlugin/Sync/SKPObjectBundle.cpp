/*
 * Writes the four parts of a bundle to fixed file names, giving up at the first one that cannot be
 * written.
 */
#include "SKPlimoPlugin/Sync/SKPObjectBundle.hpp"

#include <QSaveFile>
#include <QString>
#include <utility>

namespace skp {
namespace {

bool writeBundlePart(const std::filesystem::path& file, const std::optional<std::string>& bytes) {
    if (!bytes) {
        return false;
    }
    // QSaveFile writes to a temporary file and puts it in place only at commit(). Text that is
    // present but empty still makes a file.
    QSaveFile out(QString::fromStdString(file.string()));
    if (!out.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (out.write(bytes->data(), static_cast<qint64>(bytes->size())) != static_cast<qint64>(bytes->size())) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

}  // namespace

bool SKPObjectBundle::writeToDirectory(const std::filesystem::path& folder) const {
    const std::pair<const char*, const std::optional<std::string>*> parts[] = {
        {"archive.json", &archive}, {"filecut-svg.svg", &svg}, {"filecut-pdf.pdf", &pdf}, {"preview.png", &png}};
    // After a failure the parts already written stay in the folder.
    for (const auto& [name, bytes] : parts) {
        if (!writeBundlePart(folder / name, *bytes)) {
            return false;
        }
    }
    return true;
}

}  // namespace skp
