// Shows the controller's folder and save choosers as QML dialogs: it installs itself as the
// desktop platform services' presenter, asks the window to open a dialog through a signal, and
// answers the waiting callback when the dialog is accepted or dismissed. At most one chooser is
// open at a time; a new request dismisses the one still waiting.
//
// Main thread only.
#pragma once

#include "app/DesktopPlatformServices.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace harbory {

class ChooserBridge : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application creates the chooser bridge.")

public:
    explicit ChooserBridge(DesktopPlatformServices& services, QObject* parent = nullptr);
    ~ChooserBridge() override;

    // The dialog's answer: a local file or folder URL, or an empty URL when dismissed.
    Q_INVOKABLE void finish(const QUrl& chosen);

signals:
    void folderRequested(const QString& title, const QString& message, const QUrl& startFolder);
    void saveRequested(const QString& proposedName, const QString& nameFilter);

private:
    void begin(ChosenPath done);

    DesktopPlatformServices& services_;
    ChosenPath pending_;
};

} // namespace harbory
