// Draws the screens' symbols ("image://symbol/externaldrive") from the desktop's icon theme,
// through the one symbol table; a symbol the theme lacks draws as an empty square of the
// requested size. Called by the QML engine, possibly from its image threads.
#pragma once

#include <QQuickImageProvider>

namespace harbory {

class SymbolImageProvider final : public QQuickImageProvider {
public:
    SymbolImageProvider();
    QPixmap requestPixmap(const QString& id, QSize* size, const QSize& requestedSize) override;
};

} // namespace harbory
