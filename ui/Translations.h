// The application's texts in the user's language: installs the built-in translation for a
// locale (and Qt's own, for its dialogs, when the system has it) for as long as the object
// lives. English needs none. Main thread; a QCoreApplication must exist.
#pragma once

#include <QLocale>
#include <QTranslator>

namespace harbory {

class Translations {
public:
    explicit Translations(const QLocale& locale);
    ~Translations();
    Translations(const Translations&) = delete;
    Translations& operator=(const Translations&) = delete;

    // Whether the application's own texts have a translation for the locale.
    bool found() const { return found_; }

private:
    QTranslator own_;
    QTranslator qt_;
    bool found_ = false;
    bool qtFound_ = false;
};

} // namespace harbory
