// The launch check, what the library's access means for the rest of the controller, the resource
// policy and the settings the controller saves.
#include "app/Exporter.h"
#include "app/LogCategories.h"
#include "core/SettingsStore.h"

#include <QCoreApplication>

namespace harbory {

namespace {

// applicationFilePath needs an application object, so the text is empty while none exists.
QString bundlePath() {
    return QCoreApplication::instance() != nullptr ? QCoreApplication::applicationFilePath()
                                                   : QString();
}

const char* boolText(bool value) {
    return value ? "true" : "false";
}

} // namespace

void Exporter::runLaunchCheck() {
    // There is no permission prompt text to forget on this platform: the access request is the
    // library-folder chooser, whose texts are built in.
    const bool usagePresent = true;
    qCInfo(launchLog).noquote() << QStringLiteral("launch: bundle=%1 usagePresent=%2")
                                       .arg(bundlePath(),
                                            QString::fromLatin1(boolText(usagePresent)));
    QPointer<Exporter> self(this);
    destination_.restoreSavedDestination([self] {
        if (!self) {
            return;
        }
        self->library_.refreshAuthStatus([self] {
            if (!self) {
                return;
            }
            self->library_.completeLaunchCheck();
            qCInfo(launchLog).noquote()
                << QStringLiteral("launch: complete, onboardingStep=%1 hasDestination=%2")
                       .arg(self->onboardingStepName(),
                            QString::fromLatin1(boolText(self->destination_.folder().has_value())));
        });
    });
}

void Exporter::accessGrantedApplied() {
    if (!scan_.stats() && !scan_.isScanning() && !run_.isSyncing()) {
        scan_.scanLibrary();
    }
}

void Exporter::libraryStatusGranted(bool changed) {
    if (changed && scan_.stats()) {
        if (!scan_.isScanning() && !run_.isSyncing()) {
            scan_.scanLibrary();
        } else {
            scan_.requestFullRescan();
        }
    }
    scan_.runPendingFullRescan();
    registerLibraryObserver();
}

void Exporter::libraryRequestGranted() {
    QPointer<Exporter> self(this);
    destination_.restoreSavedDestination([self] {
        if (!self) {
            return;
        }
        self->library_.markAccessGranted();
        self->registerLibraryObserver();
        // A newly chosen library replaces statistics counted on the previous one.
        self->scan_.runPendingFullRescan();
    });
}

void Exporter::setResourcePolicy(ResourcePolicy policy) {
    const ResourcePolicy previous = resourcePolicy_;
    publish(resourcePolicy_, policy, &Exporter::resourcePolicyChanged);
    if (policy == previous) {
        return;
    }
    saveSettings();
    if (!library_.accessGranted()) {
        return;
    }
    // Counted again under the new policy; a scan or run going on is followed by one.
    if (scan_.isScanning()) {
        scan_.requestFullRescan();
    } else {
        scan_.scanLibrary();
    }
}

void Exporter::saveSettings() {
    AppSettings settings;
    settings.resourcePolicy = resourcePolicy_;
    // A saved destination not restored yet stays saved.
    settings.destinationBookmark = destination_.bookmarkToSave();
    settings.libraryBookmark = library_.bookmark();
    // One thread writes them, in the order they were made.
    settingsPool_.start([store = options_.settings, settings] { store->save(settings); });
}

void Exporter::waitForSavedSettings() {
    settingsPool_.waitForDone();
}

} // namespace harbory
