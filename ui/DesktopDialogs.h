// Shows the chooser bridge's requests as the desktop's own file dialogs: through the XDG desktop
// portal or the GTK dialogs when Qt's platform theme offers them, else Qt's folder dialog with a
// "new folder" button and the mounted drives in its side list. A folder dialog answers with the
// folder the user is in unless they picked one inside it, so an empty folder can be chosen.
//
// Main thread only; needs a QApplication.
#pragma once

#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QUrl>

namespace harbory {

class ChooserBridge;

class DesktopDialogs : public QObject {
    Q_OBJECT

public:
    explicit DesktopDialogs(ChooserBridge& bridge, QObject* parent = nullptr);
    ~DesktopDialogs() override;

    // False: always Qt's own dialogs, whatever the platform theme offers (tests drive them).
    void setNativeAllowed(bool allowed) { nativeAllowed_ = allowed; }
    // The dialog waiting for an answer, or null.
    QFileDialog* openDialog() const { return dialog_.data(); }

private:
    void showFolder(const QString& title, const QString& message, const QUrl& startFolder);
    void showSave(const QString& proposedName, const QString& nameFilter);
    QFileDialog* makeDialog(const QString& title);

    ChooserBridge& bridge_;
    QPointer<QFileDialog> dialog_;
    bool nativeAllowed_ = true;
};

} // namespace harbory
