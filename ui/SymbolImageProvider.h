// Draws the screens' symbols from the bundled SVG icons: "image://symbol/externaldrive" in the
// icon's own grey, "image://symbol/externaldrive?color=rrggbb" recoloured (the icons are one
// colour with transparency, so the colour replaces every drawn pixel's and keeps its coverage).
// An unknown symbol draws as a transparent square of the requested size. Called by the QML
// engine, possibly from its image threads.
#pragma once

#include <QQuickImageProvider>

namespace harbory {

class SymbolImageProvider final : public QQuickImageProvider {
public:
    SymbolImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // The drawing behind requestImage, for tests and for the window icon.
    static QImage render(const QString& id, const QSize& requestedSize);
};

} // namespace harbory
