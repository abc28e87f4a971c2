// A lone Alt on a window: Alt pressed and released with no other key, click or wheel between
// the two, as desktop menus are reached from the keyboard. It watches the window itself rather
// than the focused item, so it also sees the key after a menu or a secondary window left the
// focus where no screen's key handler sees it. QML: `LoneAltKey { target: w; onActivated: … }`.
//
// Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

namespace harbory {

class LoneAltKey : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QWindow* target READ target WRITE setTarget NOTIFY targetChanged)

public:
    explicit LoneAltKey(QObject* parent = nullptr);

    QWindow* target() const { return target_; }
    void setTarget(QWindow* target);

signals:
    void targetChanged();
    // Alt went down alone (it may yet become part of another key). Delivered on: an open menu
    // may close itself on it, so what the release should do is decided here.
    void altPressed();
    // The lone Alt was released; its release is not delivered further.
    void activated();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWindow> target_;
    // Alt is down and nothing else has happened since.
    bool armed_ = false;
};

} // namespace harbory
