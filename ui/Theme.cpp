#include "ui/Theme.h"

#include <QEvent>
#include <QGuiApplication>
#include <cmath>

namespace harbory {

// The palette is copied once here and afterwards only in eventFilter, so the getters agree with
// each other between two changes.
Theme::Theme(QObject* parent) : QObject(parent), palette_(QGuiApplication::palette()) {
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->installEventFilter(this);
    }
}

bool Theme::eventFilter(QObject* watched, QEvent* event) {
    // A filter on the application object also sees the events of other objects, so the receiver is
    // checked as well as the type.
    if (watched == QCoreApplication::instance() &&
        event->type() == QEvent::ApplicationPaletteChange) {
        // Must come before the signal: bindings call the getters while changed() is being emitted
        // and would otherwise read the old palette.
        palette_ = QGuiApplication::palette();
        emit changed();
    }
    return QObject::eventFilter(watched, event);
}

bool Theme::isDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

QColor Theme::mix(const QColor& front, const QColor& back, double amount) {
    // The amount is the front's share: 1 gives the front, 0 the back. Black text on a white window
    // at 0.18 gives 0.82 per channel, a light grey. Alpha is not carried over.
    const auto channel = [amount](double f, double b) { return f * amount + b * (1.0 - amount); };
    return QColor::fromRgbF(static_cast<float>(channel(front.redF(), back.redF())),
                            static_cast<float>(channel(front.greenF(), back.greenF())),
                            static_cast<float>(channel(front.blueF(), back.blueF())));
}

double Theme::contrast(const QColor& a, const QColor& b) {
    const auto linear = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const auto luminance = [&linear](const QColor& c) {
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter luminance goes on top, so the order of the arguments doesn't matter. Black and
    // white give 1.05 / 0.05 = 21, equal colours 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Theme::window() const {
    return palette_.color(QPalette::Window);
}

QColor Theme::text() const {
    return palette_.color(QPalette::WindowText);
}

// Quieter text: the palette's text colour seven tenths of the way from the window.
QColor Theme::secondaryText() const {
    return mix(text(), window(), 0.7);
}

QColor Theme::divider() const {
    return mix(text(), window(), 0.18);
}

QColor Theme::surface() const {
    return mix(text(), window(), 0.07);
}

// The palette's base colour stands out from a light window, but a dark palette's base is darker
// than its window and the controls' outline darker still, so they all but disappear: there the
// fill is lifted a little above the cards' surface instead.
QColor Theme::field() const {
    return dark() ? mix(text(), window(), 0.14) : palette_.color(QPalette::Base);
}

QColor Theme::accent() const {
    return dark() ? QColor(0x8c, 0xb8, 0xff) : QColor(0x1a, 0x5a, 0xa8);
}

QColor Theme::accentFill() const {
    return {0x1c, 0x62, 0xb9};
}

QColor Theme::onAccent() const {
    return Qt::white;
}

QColor Theme::focusRing() const {
    return dark() ? QColor(0x8c, 0xb8, 0xff) : QColor(0x1c, 0x62, 0xb9);
}

QColor Theme::warning() const {
    return dark() ? QColor(0xff, 0xb4, 0x54) : QColor(0x8f, 0x4a, 0x00);
}

QColor Theme::success() const {
    return dark() ? QColor(0x6f, 0xd0, 0x8c) : QColor(0x1d, 0x6b, 0x35);
}

QColor Theme::danger() const {
    return dark() ? QColor(0xff, 0x8f, 0x87) : QColor(0xb0, 0x00, 0x0f);
}

QColor Theme::tinted(const QColor& tint) const {
    return mix(tint, window(), 0.15);
}

} // namespace harbory
