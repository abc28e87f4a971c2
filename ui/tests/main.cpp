// Runs the screen presenter tests inside a Qt application object, in English with digit
// grouping and in UTC, so texts, grouped numbers and dates do not depend on the machine.
#include <QCoreApplication>
#include <QLocale>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    setenv("TZ", "UTC", 1);
    tzset();
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
