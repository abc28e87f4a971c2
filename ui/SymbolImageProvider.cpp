/*
 * Renders a bundled SVG into an image of the requested size and, if the id carries a colour,
 * recolours it. requestImage adds just the size report that the QML engine asks for; render does
 * the work without using any object state.
 */
#include "ui/SymbolImageProvider.h"

#include "ui/SymbolIcons.h"

#include <QColor>
#include <QPainter>
#include <QSvgRenderer>
#include <QUrlQuery>

namespace harbory {

SymbolImageProvider::SymbolImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage SymbolImageProvider::requestImage(const QString& id, QSize* size,
                                         const QSize& requestedSize) {
    QImage image = render(id, requestedSize);
    if (size) {
        *size = image.size();
    }
    return image;
}

QImage SymbolImageProvider::render(const QString& id, const QSize& requestedSize) {
    // A size with either side zero or negative falls back to 32 by 32.
    const QSize wanted =
        requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : QSize(32, 32);
    const qsizetype query = id.indexOf(QLatin1Char('?'));
    const QString symbol = query < 0 ? id : id.left(query);
    // Without its "#", which would start the URL's fragment.
    const QColor colour =
        query < 0 ? QColor()
                  : QColor(QLatin1Char('#') +
                           QUrlQuery(id.mid(query + 1)).queryItemValue(QStringLiteral("color")));

    QImage image(wanted, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before drawing and before the early
    // return for an unknown symbol.
    image.fill(Qt::transparent);
    QSvgRenderer renderer(SymbolIcons::resourcePath(symbol));
    if (!renderer.isValid()) {
        return image;
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred at its own aspect ratio inside the requested square.
    QSizeF drawn = renderer.defaultSize();
    drawn.scale(QSizeF(wanted), Qt::KeepAspectRatio);
    // Half the leftover space goes on each side: a square icon in 64 by 32 is drawn 32 by 32 at x
    // 16, y 0.
    const QRectF target(
        QPointF((wanted.width() - drawn.width()) / 2, (wanted.height() - drawn.height()) / 2),
        drawn);
    renderer.render(&painter, target);
    // A missing or malformed colour is invalid and leaves the icon as drawn.
    if (colour.isValid() && !SymbolIcons::keepsColours(symbol)) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), colour);
    }
    return image;
}

} // namespace harbory
