/*
 * Filters the target window's events and keeps one flag: a fresh Alt press sets it, another key,
 * click, wheel, touch or loss of focus clears it, and an Alt release fires only while it is set.
 */
#include "ui/LoneAltKey.h"

#include <QKeyEvent>

namespace harbory {

LoneAltKey::LoneAltKey(QObject* parent) : QObject(parent) {}

void LoneAltKey::setTarget(QWindow* target) {
    if (target == target_) {
        return;
    }
    // The pointer is null again once the old window is destroyed, so no filter is removed from a
    // dead object.
    if (target_) {
        target_->removeEventFilter(this);
    }
    target_ = target;
    // An Alt pressed on the old window must not fire on the new one.
    armed_ = false;
    if (target_) {
        target_->installEventFilter(this);
    }
    emit targetChanged();
}

bool LoneAltKey::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Repeats from a held Alt neither re-arm nor emit altPressed again.
        if (!key->isAutoRepeat()) {
            // Alt alone: with Ctrl or Shift held it is the start of some other shortcut.
            armed_ = key->key() == Qt::Key_Alt &&
                     (key->modifiers() & ~(Qt::AltModifier | Qt::KeypadModifier)) == 0;
            if (armed_) {
                emit altPressed();
            }
        }
        break;
    }
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Alt && armed_ && !key->isAutoRepeat()) {
            armed_ = false;
            emit activated();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::FocusOut:
        armed_ = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace harbory
