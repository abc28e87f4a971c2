#include "ui/SingleInstance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <unistd.h>

namespace harbory {
namespace {

constexpr int connectTimeoutMs = 1000;
// The primary may hold the lock but not listen yet: a few tries cover its start-up.
constexpr int connectAttempts = 20;
constexpr auto activateMessage = "activate\n";

} // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent), folder_(folder), lock_(folder + QStringLiteral("/harbory.lock")) {
    lock_.setStaleLockTime(0); // only a dead holder's lock is stale, however old
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains("activate")) {
                    emit activationRequested();
                }
            });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QString SingleInstance::defaultFolder() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty()) {
        return runtime;
    }
    const QString folder =
        QDir::tempPath() + QStringLiteral("/harbory-") + QString::number(::getuid());
    QDir().mkpath(folder);
    return folder;
}

bool SingleInstance::claim() {
    if (!lock_.tryLock(0)) {
        if (notifyPrimary()) {
            return false;
        }
        // The holder neither answers nor has died: rather a second window than none.
        return true;
    }
    const QString socket = folder_ + QStringLiteral("/harbory.socket");
    // The lock is ours, so a socket file left there belongs to a primary that is gone.
    QLocalServer::removeServer(socket);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.listen(socket);
    return true;
}

bool SingleInstance::notifyPrimary() {
    const QString name = folder_ + QStringLiteral("/harbory.socket");
    for (int attempt = 0; attempt < connectAttempts; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(connectTimeoutMs)) {
            socket.write(activateMessage);
            const bool sent = socket.waitForBytesWritten(connectTimeoutMs);
            socket.disconnectFromServer();
            return sent;
        }
        QThread::msleep(100);
    }
    return false;
}

} // namespace harbory
