#include "ui/PlatformWords.h"

#include "ui/SymbolIcons.h"
#include "ui/tests/FactsSupport.h"

#include <gtest/gtest.h>

namespace harbory {
namespace {

TEST(PlatformWordsTest, ReplacesEveryPlatformWordFromOneTable) {
    struct Case {
        const char* text;
        const char* source;
        const char* expected;
    };
    const Case cases[] = {
        {"{library}", "Pictures", "Pictures"},
        {"Syncing from {library}…", "", "Syncing from Photos…"},
        {"Apple Photos", "Pictures", "Pictures"},
        {"Sync from iCloud", "Family album", "Sync from Family album"},
        {"they're still safe in iCloud and iCloud", "Pictures",
         "they're still safe in Pictures and Pictures"},
        {"for macOS", "", "for Linux"},
        {"straight from this Mac to the disk", "", "straight from this computer to the disk"},
        {"Open System Settings", "", "Open Settings"},
        {"Sync from iCloud", "", "Sync from Photos"},
        {"Nothing to replace", "Pictures", "Nothing to replace"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlatformWords::apply(QString::fromUtf8(c.text), QString::fromUtf8(c.source)),
                  QString::fromUtf8(c.expected))
            << c.text;
    }
}

TEST(SymbolIconsTest, EverySymbolTheScreensUseHasThemeNames) {
    const char* used[] = {"photo.on.rectangle.angled",
                          "lock.shield",
                          "hand.raised",
                          "rectangle.stack",
                          "externaldrive",
                          "externaldrive.badge.questionmark",
                          "calendar",
                          "checkmark.seal",
                          "checkmark.seal.fill",
                          "checkmark.shield",
                          "arrow.clockwise",
                          "arrow.right",
                          "arrow.triangle.2.circlepath",
                          "hourglass",
                          "icloud.and.arrow.down",
                          "exclamationmark.triangle.fill",
                          "exclamationmark.circle",
                          "checkmark.circle",
                          "checkmark.circle.fill",
                          "trash",
                          "lock.fill",
                          "pause.fill",
                          "play.fill",
                          "xmark.square.fill",
                          "checkmark.square.fill",
                          "square.and.arrow.up",
                          "folder"};
    for (const char* symbol : used) {
        const QStringList names = SymbolIcons::themeNames(QString::fromLatin1(symbol));
        ASSERT_EQ(names.size(), 2) << symbol;
        EXPECT_FALSE(names.first().isEmpty()) << symbol;
        EXPECT_FALSE(SymbolIcons::glyph(QString::fromLatin1(symbol)).isEmpty()) << symbol;
    }
    EXPECT_TRUE(SymbolIcons::themeNames("no.such.symbol").isEmpty());
    EXPECT_TRUE(SymbolIcons::glyph("no.such.symbol").isEmpty());
    EXPECT_EQ(SymbolIcons::knownSymbols().removeDuplicates(), 0);
}

} // namespace
} // namespace harbory
