#include "ui/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace harbory {

Translations::Translations(const QLocale& locale) {
    found_ = own_.load(locale, QStringLiteral("harbory"), QStringLiteral("_"),
                       QStringLiteral(":/harbory/translations"));
    if (found_) {
        QCoreApplication::installTranslator(&own_);
    }
    // Qt's own texts (the buttons of its file dialog) come from the system, when installed.
    qtFound_ = qt_.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (qtFound_) {
        QCoreApplication::installTranslator(&qt_);
    }
}

Translations::~Translations() {
    if (found_) {
        QCoreApplication::removeTranslator(&own_);
    }
    if (qtFound_) {
        QCoreApplication::removeTranslator(&qt_);
    }
}

} // namespace harbory
