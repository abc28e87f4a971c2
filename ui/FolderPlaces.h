// The places a folder chooser offers in its side list: the home folder, the pictures folder and
// every removable or external drive that is mounted, so a backup disk is one click away.
#pragma once

#include <QList>
#include <QString>
#include <QUrl>

namespace harbory::FolderPlaces {

struct Mount {
    QString rootPath;
    bool ready = true;
};

// Whether a mount point is where the desktop mounts removable and external drives.
bool isExternalMount(const QString& rootPath);

// Home and pictures first (when known and distinct), then the external drives in the order given.
QList<QUrl> sidebar(const QString& home, const QString& pictures, const QList<Mount>& mounts);

// The side list for this machine's folders and mounted drives.
QList<QUrl> current();

} // namespace harbory::FolderPlaces
