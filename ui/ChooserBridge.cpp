/*
 * Turns each chooser request into a signal for the window and holds its callback in pending_ until
 * finish answers it. Each request goes through begin, so a callback still waiting is answered
 * before it is replaced.
 */
#include "ui/ChooserBridge.h"

#include <QCoreApplication>
#include <QString>

namespace harbory {

namespace {

QString nameFilter(const std::string& contentType) {
    if (contentType == "text/csv") {
        return QStringLiteral("CSV (*.csv)");
    }
    return QStringLiteral("All files (*)");
}

} // namespace

ChooserBridge::ChooserBridge(DesktopPlatformServices& services, QObject* parent)
    : QObject(parent), services_(services) {
    services_.setFolderPresenter([this](const FolderPanel& panel, ChosenPath done) {
        // Stored before the signal goes out, so a slot that answers at once finds the new
        // callback.
        begin(std::move(done));
        const QUrl start =
            panel.startAt ? QUrl::fromLocalFile(QString::fromStdString(panel.startAt->string()))
                          : QUrl();
        // The controller's English texts, marked for the translation sources where written.
        emit folderRequested(QCoreApplication::translate("Harbory", panel.prompt.c_str()),
                             QCoreApplication::translate("Harbory", panel.message.c_str()), start);
    });
    services_.setSavePresenter([this](const SavePanel& panel, ChosenPath done) {
        begin(std::move(done));
        emit saveRequested(QString::fromStdString(panel.proposedName),
                           nameFilter(panel.contentType));
    });
}

ChooserBridge::~ChooserBridge() {
    // The presenters capture this, so they are removed before the last callback runs and might ask
    // for another chooser.
    services_.setFolderPresenter({});
    services_.setSavePresenter({});
    finish(QUrl());
}

void ChooserBridge::begin(ChosenPath done) {
    finish(QUrl());
    pending_ = std::move(done);
}

void ChooserBridge::finish(const QUrl& chosen) {
    // Taken out first: the callback may open the next chooser.
    ChosenPath done = std::move(pending_);
    // A moved-from callback need not be empty, so it is cleared explicitly.
    pending_ = nullptr;
    if (!done) {
        return;
    }
    // An empty URL is not a local file, so a dismissed dialog answers with no path.
    if (chosen.isLocalFile()) {
        done(std::filesystem::path(chosen.toLocalFile().toStdString()));
    } else {
        done(std::nullopt);
    }
}

} // namespace harbory
