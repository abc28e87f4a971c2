/*
 * Checks two things the screens rely on: that platform words in a text are swapped for local ones,
 * and that symbol names turn into drawn icons. The word test feeds a text and a source name
 * through one function. The icon test walks the list of known symbols, renders each one and
 * inspects its pixels.
 */
#include "ui/PlatformWords.h"

#include "ui/SymbolIcons.h"
#include "ui/SymbolImageProvider.h"
#include "ui/tests/FactsSupport.h"

#include <QImage>
#include <gtest/gtest.h>

namespace harbory {
namespace {

TEST(PlatformWordsTest, ReplacesEveryPlatformWordFromOneTable) {
    struct Case {
        const char* text;
        const char* source;
        const char* expected;
    };
    // An empty source name falls back to "your photo folder". Repeated words are replaced at each
    // occurrence, and a text without platform words comes back as it was.
    const Case cases[] = {
        {"{library}", "Pictures", "Pictures"},
        {"Syncing from {library}…", "", "Syncing from your photo folder…"},
        {"Apple Photos", "Pictures", "Pictures"},
        {"Sync from iCloud", "Family album", "Sync from Family album"},
        {"they're still safe in iCloud and iCloud", "Pictures",
         "they're still safe in Pictures and Pictures"},
        {"for macOS", "", "for Linux"},
        {"straight from this Mac to the disk", "", "straight from this computer to the disk"},
        {"Open System Settings", "", "Open Settings"},
        {"Sync from iCloud", "", "Sync from your photo folder"},
        {"Nothing to replace", "Pictures", "Nothing to replace"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlatformWords::apply(QString::fromUtf8(c.text), QString::fromUtf8(c.source)),
                  QString::fromUtf8(c.expected))
            << c.text;
    }
}

// Every symbol draws from its bundled SVG, in the colour asked for: a missing or misnamed
// resource would leave an empty square on the screen.
TEST(SymbolIconsTest, EverySymbolDrawsFromItsBundledIconInTheAskedColour) {
    for (const QString& symbol : SymbolIcons::knownSymbols()) {
        ASSERT_FALSE(SymbolIcons::resourcePath(symbol).isEmpty()) << symbol.toStdString();
        const QImage image =
            SymbolImageProvider::render(symbol + QStringLiteral("?color=b0000f"), QSize(32, 32));
        ASSERT_EQ(image.size(), QSize(32, 32));
        int drawn = 0;
        bool otherColour = false;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Partly transparent edge pixels can carry rounded colour values, so just the
                // fully opaque ones are compared.
                if (pixel.alpha() == 255) {
                    ++drawn;
                    otherColour |= pixel.rgb() != QColor(0xb0, 0x00, 0x0f).rgb();
                }
            }
        }
        EXPECT_GT(drawn, 0) << symbol.toStdString();
        // The equality works both ways: a recoloured symbol may show no opaque pixel of another
        // colour, and a symbol that keeps its colours must show at least one.
        EXPECT_EQ(otherColour, SymbolIcons::keepsColours(symbol)) << symbol.toStdString();
    }
    EXPECT_TRUE(SymbolIcons::resourcePath("no.such.symbol").isEmpty());
    const QImage unknown = SymbolImageProvider::render("no.such.symbol", QSize(16, 16));
    EXPECT_EQ(unknown.size(), QSize(16, 16));
    EXPECT_EQ(unknown.pixelColor(8, 8).alpha(), 0);
    // removeDuplicates returns how many entries it removed, so 0 means that no symbol is listed
    // twice.
    EXPECT_EQ(SymbolIcons::knownSymbols().removeDuplicates(), 0);
}

} // namespace
} // namespace harbory
