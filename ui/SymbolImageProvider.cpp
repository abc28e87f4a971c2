#include "ui/SymbolImageProvider.h"

#include "ui/SymbolIcons.h"

#include <QIcon>

namespace harbory {

SymbolImageProvider::SymbolImageProvider() : QQuickImageProvider(QQuickImageProvider::Pixmap) {}

QPixmap SymbolImageProvider::requestPixmap(const QString& id, QSize* size,
                                           const QSize& requestedSize) {
    const QSize wanted =
        requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : QSize(32, 32);
    QIcon icon;
    for (const QString& name : SymbolIcons::themeNames(id)) {
        icon = QIcon::fromTheme(name);
        if (!icon.isNull()) {
            break;
        }
    }
    QPixmap pixmap = icon.isNull() ? QPixmap() : icon.pixmap(wanted);
    if (pixmap.isNull()) {
        pixmap = QPixmap(wanted);
        pixmap.fill(Qt::transparent);
    }
    if (size) {
        *size = pixmap.size();
    }
    return pixmap;
}

} // namespace harbory
