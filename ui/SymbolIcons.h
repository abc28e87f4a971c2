// The one table from the symbol names the screens are described with ("externaldrive",
// "checkmark.seal.fill" …) to the symbolic SVG icons bundled in the application's resources,
// so every desktop and theme draws the same icons. Pure; any thread.
#pragma once

#include <QString>
#include <QStringList>

namespace harbory::SymbolIcons {

// The resource path of the symbol's SVG (":/harbory/icons/…"); empty for an unknown symbol.
QString resourcePath(const QString& symbol);

// Whether the symbol is drawn in its own colours rather than recoloured (the application icon).
bool keepsColours(const QString& symbol);

// Every symbol the table knows (for tests).
QStringList knownSymbols();

} // namespace harbory::SymbolIcons
