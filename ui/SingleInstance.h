// The desktop application runs once per user: the first launch becomes the primary instance and
// listens on a local socket in the user's runtime folder; a later launch finds it, asks it to
// bring its window to the front and quits. A lock file decides who is first, so two launches at
// the same moment cannot both become primary; a crashed primary's lock is taken over.
//
// Main thread only (a QObject with a QLocalServer).
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

namespace harbory {

class SingleInstance : public QObject {
    Q_OBJECT

public:
    // `folder`: where the lock and the socket live; defaultFolder() in the application.
    explicit SingleInstance(const QString& folder, QObject* parent = nullptr);

    // $XDG_RUNTIME_DIR (private to the user), else a per-user folder in the temporary folder.
    static QString defaultFolder();

    // True when this launch is the primary instance and listens for later launches. False when
    // another instance runs: it has been asked to come to the front and this one should quit.
    bool claim();

signals:
    // A later launch asked the primary instance to show its window.
    void activationRequested();

private:
    bool notifyPrimary();

    QString folder_;
    QLockFile lock_;
    QLocalServer server_;
};

} // namespace harbory
