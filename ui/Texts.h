// The one translation context of the screens' C++ texts, "Harbory": `Texts::tr("…")` marks a
// text for the translation sources and looks it up in the installed translation. Counted texts
// pass the count (`Texts::tr("%Ln item(s)", nullptr, n)`) so each language chooses its own
// plural form. Main thread (the installed translators are process-wide).
#pragma once

#include <QCoreApplication>

namespace harbory {

class Texts {
    Q_DECLARE_TR_FUNCTIONS(Harbory)
};

} // namespace harbory
