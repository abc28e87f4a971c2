// A controller under test: its own settings, statistics cache and size cache in a temporary
// folder, scripted platform services, a catalog library whose "authorization" field decides the
// access path, a fake clock tests may move, and helpers that run the Qt event loop until a
// condition holds.
#pragma once

#include "app/Exporter.h"
#include "app/tests/ScriptedPlatformServices.h"
#include "core/SettingsStore.h"
#include "core/StatsCache.h"
#include "core/tests/TestSupport.h"
#include "engine/photos/CatalogLibrary.h"
#include "engine/tests/CatalogTestSupport.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>

namespace harbory::test {

// Runs the event loop until `condition` holds; false after 20 s.
template <typename Condition> bool waitFor(Condition condition) {
    return QTest::qWaitFor(condition, 20000);
}

class ControllerFixture : public ::testing::Test {
protected:
    ControllerFixture() { std::filesystem::create_directories(destinationFolder); }

    ~ControllerFixture() override {
        owned.reset();
        // Queued calls of a destroyed controller must not outlive the test.
        QCoreApplication::processEvents();
    }

    // A catalog of `count` photos of `bytesEach` bytes, one per day from 2021-03-01.
    nlohmann::json catalogJson(int count, long authorization = 3, long afterRequest = 3,
                               std::size_t bytesEach = 1000) {
        nlohmann::json assets = nlohmann::json::array();
        const std::string blob = catalog.blob("photo.jpg", patternBytes(bytesEach));
        for (int i = 0; i < count; ++i) {
            assets.push_back({{"id", "asset-" + std::to_string(i)},
                              {"creationDate", 1614556800.0 + 86400.0 * i},
                              {"modificationDate", 1614556800.0 + 86400.0 * i},
                              {"mediaType", 1},
                              {"resources",
                               {resourceJson(1, "IMG_" + std::to_string(i) + ".JPG", blob,
                                             static_cast<std::int64_t>(bytesEach))}}});
        }
        return {{"name", "Test library"},
                {"authorization", authorization},
                {"authorizationAfterRequest", afterRequest},
                {"assets", assets}};
    }

    // Writes the catalog and records it in the settings as the confirmed library location.
    void useCatalog(const nlohmann::json& json) {
        catalog.writeCatalog(json);
        AppSettings settings = settingsStore.load();
        settings.libraryBookmark = ScriptedPlatformServices::bookmarkFor(catalog.catalogPath());
        settingsStore.save(settings);
    }

    void saveDestinationBookmark(const std::filesystem::path& folder) {
        AppSettings settings = settingsStore.load();
        settings.destinationBookmark = ScriptedPlatformServices::bookmarkFor(folder);
        settingsStore.save(settings);
    }

    Exporter& make() {
        ExporterOptions options;
        options.settings = &settingsStore;
        options.statsCache = &statsCache;
        options.sizeCache = dir / "size-cache.sqlite";
        options.clock = [this] { return clockNow; };
        options.libraryChangeQuietPeriod = quietPeriod;
        options.retryBaseDelay = std::chrono::milliseconds(1);
        options.destinationPollInterval = pollInterval;
        options.disk = diskProbe;
        options.openLibrary = [this](const std::string& location) -> std::shared_ptr<PhotoLibrary> {
            if (openOther) {
                return openOther(location);
            }
            auto library = std::make_shared<CatalogLibrary>(
                location, CatalogLibrary::Options{std::chrono::milliseconds(50)});
            openedLibrary = library;
            return library;
        };
        owned.reset();
        owned = std::make_unique<Exporter>(platform, std::move(options));
        return *owned;
    }

    // The launch check, then the event loop until it and the first scan (if any) are over.
    void launch() {
        owned->runLaunchCheck();
        ASSERT_TRUE(waitFor([this] { return owned->library().didCompleteLaunchCheck(); }));
        settle();
    }

    // An authorized library with `count` photos and the destination chosen and accepted.
    Exporter& ready(int count, std::size_t bytesEach = 1000) {
        useCatalog(catalogJson(count, 3, 3, bytesEach));
        saveDestinationBookmark(destinationFolder);
        Exporter& exporter = make();
        launch();
        return exporter;
    }

    // Until no scan runs and no background work is waiting to land.
    void settle() {
        ASSERT_TRUE(waitFor([this] {
            return !owned->scan().isScanning() &&
                   !owned->destination().destinationSafetyChecking() && !owned->run().isRunActive();
        }));
        QTest::qWait(20);
    }

    TempDir dir;
    // Opens the library instead of a catalog, when set.
    std::function<std::shared_ptr<PhotoLibrary>(const std::string&)> openOther;
    CatalogFolder catalog;
    std::filesystem::path destinationFolder = dir / "Archive";
    SettingsStore settingsStore{dir / "settings.json"};
    StatsCache statsCache{dir / "library-stats.json"};
    ScriptedPlatformServices platform;
    Timestamp clockNow = timestampFromSeconds(1700000000);
    std::chrono::milliseconds quietPeriod{1000};
    std::chrono::milliseconds pollInterval{60000};
    // Empty members: the real disk's facts.
    DiskProbe diskProbe;
    std::shared_ptr<CatalogLibrary> openedLibrary;
    std::unique_ptr<Exporter> owned;
};

} // namespace harbory::test
