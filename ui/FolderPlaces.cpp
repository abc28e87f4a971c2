/*
 * Collects the side list in two steps: current() reads the machine's folders and volumes, and
 * sidebar() orders and filters them from its arguments alone, so its rules can be exercised with
 * made-up mounts.
 */
#include "ui/FolderPlaces.h"

#include <QStandardPaths>
#include <QStorageInfo>

namespace harbory::FolderPlaces {

bool isExternalMount(const QString& rootPath) {
    // udisks mounts under /media/USER or /run/media/USER; /mnt is the traditional manual place.
    for (const char* prefix : {"/media/", "/run/media/", "/mnt/"}) {
        const QLatin1String start(prefix);
        // Something must follow the prefix: "/mnt/usb" counts, while "/mnt/" does not, and the
        // closing slash keeps "/mnt2/usb" out.
        if (rootPath.startsWith(start) && rootPath.size() > start.size()) {
            return true;
        }
    }
    return false;
}

QList<QUrl> sidebar(const QString& home, const QString& pictures, const QList<Mount>& mounts) {
    QList<QUrl> places;
    // Skips empty paths and places already listed, so a pictures folder equal to home appears
    // once, at its first position.
    const auto add = [&places](const QString& path) {
        const QUrl url = QUrl::fromLocalFile(path);
        if (!path.isEmpty() && !places.contains(url)) {
            places.append(url);
        }
    };
    add(home);
    add(pictures);
    for (const Mount& mount : mounts) {
        if (mount.ready && isExternalMount(mount.rootPath)) {
            add(mount.rootPath);
        }
    }
    return places;
}

QList<QUrl> current() {
    QList<Mount> mounts;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // A volume that is invalid or not ready is passed on as not ready, and sidebar() drops it.
        mounts.append({volume.rootPath(), volume.isValid() && volume.isReady()});
    }
    return sidebar(QStandardPaths::writableLocation(QStandardPaths::HomeLocation),
                   QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), mounts);
}

} // namespace harbory::FolderPlaces
