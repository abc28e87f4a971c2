// Launch check, photo-library access, onboarding acknowledgements, the resource policy and the
// settings the controller saves.
#include "app/Diagnostics.h"
#include "app/Exporter.h"
#include "app/LogCategories.h"
#include "core/SettingsStore.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrent>
#include <future>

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

long rawStatus(AuthState state) {
    switch (state) {
    case AuthState::notDetermined:
        return AuthorizationStatus::notDetermined;
    case AuthState::authorized:
        return AuthorizationStatus::authorized;
    case AuthState::limited:
        return AuthorizationStatus::limited;
    case AuthState::denied:
        return AuthorizationStatus::denied;
    }
    return AuthorizationStatus::denied;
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
        self->refreshAuthStatus([self] {
            if (!self) {
                return;
            }
            self->publish(self->didCompleteLaunchCheck_, true,
                          &Exporter::didCompleteLaunchCheckChanged);
            qCInfo(launchLog).noquote()
                << QStringLiteral("launch: complete, onboardingStep=%1 hasDestination=%2")
                       .arg(self->onboardingStepName(),
                            QString::fromLatin1(boolText(self->destination_.folder().has_value())));
        });
    });
}

// The library at the confirmed location, opened and asked for its status off the main thread:
// opening parses a catalog and the first status of a folder walks its subfolders.
struct Exporter::LibraryCheck {
    std::filesystem::path location;
    std::shared_ptr<PhotoLibrary> library;
    long status = AuthorizationStatus::denied;
    std::optional<LibraryProblem> problem;
};

Exporter::LibraryCheck Exporter::checkLibrary(const LibraryOpener& open,
                                              const std::filesystem::path& location,
                                              std::shared_ptr<PhotoLibrary> existing,
                                              bool request) {
    LibraryCheck check;
    check.location = location;
    check.library = std::move(existing);
    std::optional<std::string> openError;
    if (!check.library) {
        try {
            check.library = open(location.string());
        } catch (const std::exception& error) {
            openError = error.what();
        }
    }
    if (check.library) {
        if (request) {
            // The library may answer on another thread; this thread waits for it.
            auto answer = std::make_shared<std::promise<long>>();
            auto answered = answer->get_future();
            check.library->requestAuthorization([answer](long raw) { answer->set_value(raw); });
            check.status = answered.get();
        } else {
            check.status = check.library->authorizationStatus();
        }
    }
    // Not yet asked is no problem: the first-run steps ask.
    check.problem = LibraryProblem::diagnose(
        location, openError,
        grantsAccess(check.status) || check.status == AuthorizationStatus::notDetermined);
    if (check.problem) {
        qCInfo(authLog).noquote() << QStringLiteral("library cannot be read: %1 %2")
                                         .arg(QString::fromStdString(location.string()),
                                              QString::fromStdString(check.problem->detail));
    }
    return check;
}

void Exporter::refreshAuthStatus() {
    refreshAuthStatus({});
}

void Exporter::refreshAuthStatus(std::function<void()> done) {
    // Access is not determined until the user has confirmed a library location once.
    if (!libraryBookmark_) {
        applyAuthStatus(AuthorizationStatus::notDetermined);
        if (done) {
            done();
        }
        return;
    }
    PlatformServices* platform = &platform_;
    const LibraryOpener open = options_.openLibrary;
    QtConcurrent::run(&backgroundPool_,
                      [platform, open, bookmark = *libraryBookmark_,
                       existing = library_]() -> std::optional<LibraryCheck> {
                          const auto location = platform->resolveBookmark(bookmark);
                          if (!location) {
                              return std::nullopt;
                          }
                          return checkLibrary(open, *location, existing, false);
                      })
        .then(this, [this, done, choice = libraryChoice_](std::optional<LibraryCheck> check) {
            // A library chosen meanwhile replaces this answer.
            if (libraryChoice_ == choice) {
                if (check) {
                    adoptLibrary(*check);
                }
                applyAuthStatus(check ? check->status : AuthorizationStatus::denied);
            }
            if (done) {
                done();
            }
        });
}

void Exporter::adoptLibrary(const LibraryCheck& check) {
    libraryLocation_ = check.location;
    if (library_ != check.library) {
        library_ = check.library;
        libraryObserved_ = false;
    }
    publish(libraryProblem_, check.problem, &Exporter::libraryProblemChanged);
}

void Exporter::applyAuthStatus(long raw) {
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
    if (isSyncing_ || runActive_) {
        return;
    }
    publish(didAttemptPhotosRequest_, true, &Exporter::didAttemptPhotosRequestChanged);
    const long before = rawStatus(authState_);
    qCInfo(authLog).noquote()
        << QStringLiteral("requestPhotosAccess: showing the folder chooser (before raw=%1)")
               .arg(before);
    Diagnostics::write("requestPhotosAccess.before", {{"raw", static_cast<long long>(before)},
                                                      {"bundle", bundlePath().toStdString()}});

    std::optional<std::filesystem::path> startAt;
    if (libraryProblem_) {
        // The folder that is gone can't be opened; its parent is the nearest place to look.
        startAt = libraryProblem_->location.parent_path();
    } else {
        startAt = libraryLocation_;
    }
    if (!startAt) {
        startAt = picturesFolder();
    }
    QPointer<Exporter> self(this);
    platform_.chooseFolder(
        {QT_TRANSLATE_NOOP("Harbory", "Choose"),
         QT_TRANSLATE_NOOP("Harbory", "Choose the folder that holds your photos and videos"),
         startAt},
        [self, before](std::optional<std::filesystem::path> chosen) {
            if (!self) {
                return;
            }
            if (!chosen) {
                // Dismissed: the status stays what it was.
                self->applyAuthorizationCallback(before);
                return;
            }
            self->useLibraryLocation(*chosen);
        });
}

void Exporter::chooseLibrary() {
    requestPhotosAccess();
}

void Exporter::useLibraryLocation(const std::filesystem::path& chosen) {
    // A run reads the library it started with; another can't take its place meanwhile.
    if (isSyncing_ || runActive_) {
        return;
    }
    const long long choice = ++libraryChoice_;
    library_.reset();
    libraryObserved_ = false;
    emit derivedValuesChanged();
    // Statistics of another library must not stay on screen.
    if (stats_) {
        pendingFullRescan_ = true;
    }
    const LibraryOpener open = options_.openLibrary;
    PlatformServices* platform = &platform_;
    QtConcurrent::run(&backgroundPool_,
                      [open, platform, chosen] {
                          auto bookmark = platform->createBookmark(chosen);
                          return std::make_pair(std::move(bookmark),
                                                checkLibrary(open, chosen, nullptr, true));
                      })
        .then(this, [this, choice](
                        std::pair<std::optional<std::vector<std::uint8_t>>, LibraryCheck> answer) {
            if (libraryChoice_ != choice) {
                return;
            }
            auto& [bookmark, check] = answer;
            libraryBookmark_ = std::move(bookmark);
            saveSettings();
            adoptLibrary(check);
            applyAuthorizationCallback(check.library ? check.status : AuthorizationStatus::denied);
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
    destination_.restoreSavedDestination([self] {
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
    // Only a library that answered "limited" has something to accept.
    if (authState_ != AuthState::limited) {
        return;
    }
    publish(limitedAccepted_, true, &Exporter::limitedAcceptedChanged);
    markAccessGranted();
}

void Exporter::retryLibrary() {
    if (!isSyncing_ && !runActive_) {
        refreshAuthStatus();
    }
}

void Exporter::setResourcePolicy(ResourcePolicy policy) {
    const ResourcePolicy previous = resourcePolicy_;
    publish(resourcePolicy_, policy, &Exporter::resourcePolicyChanged);
    if (policy == previous) {
        return;
    }
    saveSettings();
    if (!accessGranted_) {
        return;
    }
    // Counted again under the new policy; a scan or run going on is followed by one.
    if (isScanning_) {
        pendingFullRescan_ = true;
    } else {
        scanLibrary();
    }
}

void Exporter::saveSettings() {
    AppSettings settings;
    settings.resourcePolicy = resourcePolicy_;
    // A saved destination not restored yet stays saved.
    settings.destinationBookmark = destination_.bookmarkToSave();
    settings.libraryBookmark = libraryBookmark_;
    // One thread writes them, in the order they were made.
    settingsPool_.start([store = options_.settings, settings] { store->save(settings); });
}

void Exporter::waitForSavedSettings() {
    settingsPool_.waitForDone();
}

} // namespace harbory
