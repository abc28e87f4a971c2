// The one table from the symbol names the screens are described with ("externaldrive",
// "checkmark.seal.fill" …) to freedesktop icon-theme names, with a second, more common theme
// name as fallback and a text glyph for desktops whose theme has neither. Pure; any thread.
#pragma once

#include <QString>
#include <QStringList>

namespace harbory::SymbolIcons {

// The theme names to try, in order; empty for an unknown symbol.
QStringList themeNames(const QString& symbol);

// A character that stands for the symbol when the theme has no icon; empty when unknown.
QString glyph(const QString& symbol);

// Every symbol the table knows (for tests).
QStringList knownSymbols();

} // namespace harbory::SymbolIcons
