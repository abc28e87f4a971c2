// Launch check, photo-library access, onboarding acknowledgements, the resource policy and the
// settings the controller saves.
#include "app/Diagnostics.h"
#include "app/Exporter.h"
#include "app/LogCategories.h"
#include "core/SettingsStore.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <cstdlib>
#include <cstring>

namespace harbory {

namespace {

constexpr const char* authMeaning =
    "(0=notDetermined 1=restricted 2=denied 3=authorized 4=limited)";

QString bundlePath() {
    return QCoreApplication::instance() != nullptr ? QCoreApplication::applicationFilePath()
                                                   : QString();
}

const char* boolText(bool value) {
    return value ? "true" : "false";
}

bool grantsAccess(long raw) {
    return raw == AuthorizationStatus::authorized || raw == AuthorizationStatus::limited;
}

std::optional<std::filesystem::path> picturesFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    return std::filesystem::path(folder.toStdString());
}

} // namespace

void Exporter::runLaunchCheck() {
    // The design tool's preview host runs views without a real launch.
    if (const char* preview = std::getenv("XCODE_RUNNING_FOR_PREVIEWS");
        preview != nullptr && std::strcmp(preview, "1") == 0) {
        return;
    }
    // There is no permission prompt text to forget on this platform: the access request is the
    // library-folder chooser, whose texts are built in.
    const bool usagePresent = true;
    qCInfo(launchLog).noquote() << QStringLiteral("launch: bundle=%1 usagePresent=%2")
                                       .arg(bundlePath(),
                                            QString::fromLatin1(boolText(usagePresent)));
    QPointer<Exporter> self(this);
    restoreSavedDestination([self] {
        if (!self) {
            return;
        }
        self->refreshAuthStatus();
        self->publish(self->didCompleteLaunchCheck_, true,
                      &Exporter::didCompleteLaunchCheckChanged);
        qCInfo(launchLog).noquote()
            << QStringLiteral("launch: complete, onboardingStep=%1 hasDestination=%2")
                   .arg(self->onboardingStepName(),
                        QString::fromLatin1(boolText(self->destination_.has_value())));
    });
}

void Exporter::ensureLibraryOpen() {
    if (library_ || !libraryBookmark_) {
        return;
    }
    const auto location = platform_.resolveBookmark(*libraryBookmark_);
    if (!location) {
        return;
    }
    try {
        library_ = options_.openLibrary(location->string());
    } catch (const std::exception& error) {
        qCInfo(authLog).noquote() << QStringLiteral("library cannot be opened: %1")
                                         .arg(QString::fromStdString(error.what()));
    }
}

long Exporter::currentAuthorizationStatus() {
    // Access is not determined until the user has confirmed a library location once; a confirmed
    // location that cannot be opened cannot be read at all.
    if (!libraryBookmark_) {
        return AuthorizationStatus::notDetermined;
    }
    ensureLibraryOpen();
    return library_ ? library_->authorizationStatus() : AuthorizationStatus::denied;
}

void Exporter::refreshAuthStatus() {
    const long raw = currentAuthorizationStatus();
    qCInfo(authLog).noquote()
        << QStringLiteral("refreshAuthStatus read raw=%1 %2").arg(raw).arg(authMeaning);
    Diagnostics::write("refreshAuthStatus", {{"raw", static_cast<long long>(raw)},
                                             {"bundle", bundlePath().toStdString()}});
    const AuthState previous = authState_;
    publish(authState_, authStateFromRawStatus(raw), &Exporter::authStateChanged);
    if (!grantsAccess(raw)) {
        publish(accessGranted_, false, &Exporter::accessGrantedChanged);
        return;
    }
    markAccessGranted();
    if (authState_ != previous && stats_) {
        if (!isScanning_ && !isSyncing_) {
            scanLibrary();
        } else {
            pendingFullRescan_ = true;
        }
    }
    runPendingFullRescan();
    registerLibraryObserver();
}

void Exporter::requestPhotosAccess() {
    publish(didAttemptPhotosRequest_, true, &Exporter::didAttemptPhotosRequestChanged);
    const long before = currentAuthorizationStatus();
    qCInfo(authLog).noquote()
        << QStringLiteral(
               "requestPhotosAccess → calling requestAuthorization (before raw=%1). If before=0 "
               "(notDetermined) and the callback returns 2 (denied) WITHOUT a dialog, macOS "
               "refused to prompt — check for a stale TCC record, a duplicate-bundle-id copy, or "
               "a Screen Time / MDM restriction.")
               .arg(before);
    Diagnostics::write("requestPhotosAccess.before", {{"raw", static_cast<long long>(before)},
                                                      {"bundle", bundlePath().toStdString()}});

    std::optional<std::filesystem::path> startAt;
    if (libraryBookmark_) {
        startAt = platform_.resolveBookmark(*libraryBookmark_);
    }
    if (!startAt) {
        startAt = picturesFolder();
    }
    QPointer<Exporter> self(this);
    platform_.chooseFolder(
        {"Choose Library", "Choose the folder that holds your photos and videos.", startAt},
        [self, before](std::optional<std::filesystem::path> chosen) {
            if (!self) {
                return;
            }
            if (!chosen) {
                // Dismissed: the status stays what it was.
                self->applyAuthorizationCallback(before);
                return;
            }
            self->libraryBookmark_ = self->platform_.createBookmark(*chosen);
            self->saveSettings();
            self->library_.reset();
            self->libraryObserved_ = false;
            try {
                self->library_ = self->options_.openLibrary(chosen->string());
            } catch (const std::exception& error) {
                qCInfo(authLog).noquote() << QStringLiteral("library cannot be opened: %1")
                                                 .arg(QString::fromStdString(error.what()));
            }
            // Statistics of another library must not stay on screen.
            if (self->stats_) {
                self->pendingFullRescan_ = true;
            }
            if (!self->library_) {
                self->applyAuthorizationCallback(AuthorizationStatus::denied);
                return;
            }
            // The library may answer on any thread, possibly at once: hop to the main thread.
            self->library_->requestAuthorization([self](long raw) {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [self, raw] {
                        if (self) {
                            self->applyAuthorizationCallback(raw);
                        }
                    },
                    Qt::QueuedConnection);
            });
        });
}

void Exporter::applyAuthorizationCallback(long raw) {
    qCInfo(authLog).noquote()
        << QStringLiteral("requestAuthorization callback raw=%1 %2").arg(raw).arg(authMeaning);
    Diagnostics::write(
        "requestAuthorization.callback",
        {{"raw", static_cast<long long>(raw)},
         {"meaning", std::string("0=notDet 1=restricted 2=denied 3=auth 4=limited")}});
    publish(authState_, authStateFromRawStatus(raw), &Exporter::authStateChanged);
    if (!grantsAccess(raw)) {
        publish(accessGranted_, false, &Exporter::accessGrantedChanged);
        return;
    }
    QPointer<Exporter> self(this);
    restoreSavedDestination([self] {
        if (!self) {
            return;
        }
        self->markAccessGranted();
        self->registerLibraryObserver();
        // A newly chosen library replaces statistics counted on the previous one.
        self->runPendingFullRescan();
    });
}

void Exporter::markAccessGranted() {
    publish(accessGranted_, true, &Exporter::accessGrantedChanged);
    if (!stats_ && !isScanning_ && !isSyncing_) {
        scanLibrary();
    }
}

void Exporter::acknowledgeWelcome() {
    publish(didAcknowledgeWelcome_, true, &Exporter::didAcknowledgeWelcomeChanged);
}

void Exporter::acceptLimitedAccess() {
    publish(limitedAccepted_, true, &Exporter::limitedAcceptedChanged);
    markAccessGranted();
}

void Exporter::openPhotosPrivacySettings() {
    platform_.openPrivacyHelp();
}

void Exporter::setResourcePolicy(ResourcePolicy policy) {
    const ResourcePolicy previous = resourcePolicy_;
    publish(resourcePolicy_, policy, &Exporter::resourcePolicyChanged);
    if (policy == previous) {
        return;
    }
    saveSettings();
    if (accessGranted_ && !isScanning_ && !isSyncing_) {
        scanLibrary();
    }
}

void Exporter::saveSettings() {
    AppSettings settings;
    settings.resourcePolicy = resourcePolicy_;
    if (destination_) {
        settings.destinationBookmark = platform_.createBookmark(*destination_);
    }
    settings.libraryBookmark = libraryBookmark_;
    options_.settings->save(settings);
}

} // namespace harbory
