// The screens' colours, reached from QML as the singleton `Theme`: the desktop's palette for
// text and surfaces, and the product's accent and status colours, each in a light and a dark
// variant chosen so that text in it reads at 4.5:1 or better on the window and on a box tinted
// by it. Follows the application palette when the desktop's theme changes.
//
// Main thread only.
#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QtQml/qqmlregistration.h>

namespace harbory {

class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(QColor window READ window NOTIFY changed)
    Q_PROPERTY(QColor text READ text NOTIFY changed)
    Q_PROPERTY(QColor secondaryText READ secondaryText NOTIFY changed)
    Q_PROPERTY(QColor divider READ divider NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor field READ field NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor accentFill READ accentFill CONSTANT)
    Q_PROPERTY(QColor onAccent READ onAccent CONSTANT)
    Q_PROPERTY(QColor focusRing READ focusRing NOTIFY changed)
    Q_PROPERTY(QColor warning READ warning NOTIFY changed)
    Q_PROPERTY(QColor success READ success NOTIFY changed)
    Q_PROPERTY(QColor danger READ danger NOTIFY changed)

public:
    explicit Theme(QObject* parent = nullptr);

    // For a palette other than the application's (tests).
    static bool isDark(const QPalette& palette);
    static QColor mix(const QColor& front, const QColor& back, double amount);
    // WCAG relative contrast of two opaque colours, 1 to 21.
    static double contrast(const QColor& a, const QColor& b);

    bool dark() const { return isDark(palette_); }
    QColor window() const;
    QColor text() const;
    QColor secondaryText() const;
    QColor divider() const;
    QColor surface() const;
    // The fill of check boxes, radio buttons and text fields.
    QColor field() const;
    QColor accent() const;
    QColor accentFill() const;
    QColor onAccent() const;
    QColor focusRing() const;
    QColor warning() const;
    QColor success() const;
    QColor danger() const;

    // A box tinted by a status colour; text in that colour stays readable on it.
    Q_INVOKABLE QColor tinted(const QColor& tint) const;
    Q_INVOKABLE QColor blend(const QColor& front, const QColor& back, double amount) const {
        return mix(front, back, amount);
    }

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPalette palette_;
};

} // namespace harbory
