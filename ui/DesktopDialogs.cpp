/*
 * Answers each request of the chooser bridge with one file dialog. The bridge's signals lead to
 * showFolder() or showSave(), which set up a dialog from makeDialog() and open it without
 * blocking; its finished signal later carries the choice back through the bridge's finish(). At
 * most one dialog is tracked, in a guarded pointer that turns null when the dialog is deleted.
 */
#include "ui/DesktopDialogs.h"

#include "ui/ChooserBridge.h"
#include "ui/FolderPlaces.h"
#include "ui/Texts.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QWindow>

namespace harbory {

DesktopDialogs::DesktopDialogs(ChooserBridge& bridge, QObject* parent)
    : QObject(parent), bridge_(bridge) {
    connect(&bridge_, &ChooserBridge::folderRequested, this, &DesktopDialogs::showFolder);
    connect(&bridge_, &ChooserBridge::saveRequested, this, &DesktopDialogs::showSave);
}

DesktopDialogs::~DesktopDialogs() {
    if (dialog_) {
        // Closing answers "dismissed" through the finished signal.
        dialog_->disconnect(this);
        delete dialog_.data();
    }
}

// Replaces any dialog still tracked. Disconnecting the old one matters: its late finished signal
// would otherwise answer the new request with the old result.
QFileDialog* DesktopDialogs::makeDialog(const QString& title) {
    if (dialog_) {
        // The bridge already answered the previous request as dismissed.
        dialog_->disconnect(this);
        dialog_->deleteLater();
    }
    // Has no parent, so closing it frees it through WA_DeleteOnClose, and the destructor frees one
    // that is still open.
    auto* dialog = new QFileDialog(nullptr, title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog, !nativeAllowed_);
    dialog->setWindowModality(Qt::ApplicationModal);
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        const QStringList chosen = dialog->selectedFiles();
        // Cleared before the bridge is told, because the callback may ask for the next chooser at
        // once and makeDialog() must not take this finished dialog for a waiting one.
        dialog_.clear();
        bridge_.finish(result == QDialog::Accepted && !chosen.isEmpty()
                           ? QUrl::fromLocalFile(chosen.first())
                           : QUrl());
    });
    dialog_ = dialog;
    return dialog;
}

void DesktopDialogs::showFolder(const QString& title, const QString& message,
                                const QUrl& startFolder) {
    // The message becomes the window title, and the title labels the accept button.
    QFileDialog* dialog = makeDialog(message);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Directory mode answers with the folder shown when nothing inside it is selected.
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setLabelText(QFileDialog::Accept, title);
    dialog->setSidebarUrls(FolderPlaces::current());
    dialog->setDirectory(startFolder.isLocalFile()
                             ? startFolder.toLocalFile()
                             : QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
    dialog->open();
}

void DesktopDialogs::showSave(const QString& proposedName, const QString& nameFilter) {
    QFileDialog* dialog = makeDialog(Texts::tr("Save Report"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(nameFilter);
    // A name typed without an extension gets ".csv", whichever filter was asked for.
    dialog->setDefaultSuffix(QStringLiteral("csv"));
    dialog->setSidebarUrls(FolderPlaces::current());
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialog->selectFile(proposedName);
    dialog->open();
}

} // namespace harbory
