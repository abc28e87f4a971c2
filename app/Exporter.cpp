#include "app/Exporter.h"

#include "app/ControllerRules.h"
#include "app/QmlValues.h"
#include "core/DiskSpace.h"
#include "core/SettingsStore.h"
#include "core/StatsCache.h"
#include "engine/photos/LibraryLocation.h"

#include <QSemaphore>

namespace harbory {

namespace {

QPointer<Exporter>& currentExporter() {
    static QPointer<Exporter> exporter;
    return exporter;
}

ExporterOptions withDefaults(ExporterOptions options) {
    if (options.settings == nullptr) {
        options.settings = &SettingsStore::shared();
    }
    if (options.statsCache == nullptr) {
        options.statsCache = &StatsCache::shared();
    }
    if (!options.openLibrary) {
        options.openLibrary = openPhotoLibrary;
    }
    if (!options.disk.freeBytes) {
        options.disk.freeBytes = [](const std::filesystem::path& at) {
            return DiskSpace::freeBytes(at);
        };
    }
    if (!options.disk.name) {
        options.disk.name = [](const std::filesystem::path& at) {
            return DiskSpace::displayName(at);
        };
    }
    return options;
}

} // namespace

Exporter::Exporter(PlatformServices& platform, ExporterOptions options, QObject* parent)
    : QObject(parent), platform_(platform), options_(withDefaults(std::move(options))),
      destination_(platform_, options_.disk, backgroundPool_,
                   {.busy =
                        [this] {
                            return isSyncing_ || runActive_ || resetRunning_ ||
                                   archiveCheck_.isRunning();
                        },
                    .syncing = [this] { return isSyncing_; },
                    .libraryLocation = [this] { return library_.location(); }},
                   options_.destinationPollInterval),
      library_(platform_, options_.openLibrary, backgroundPool_,
               [this] { return isSyncing_ || runActive_; }),
      scan_(backgroundPool_, {.accessGranted = [this] { return library_.accessGranted(); },
                              .syncing = [this] { return isSyncing_; },
                              .library = [this] { return library_.photoLibrary(); },
                              .destination = [this] { return destination_.folder(); },
                              .policy = [this] { return resourcePolicy_; },
                              .now = [this] { return now(); },
                              .sizeCache = options_.sizeCache,
                              .statsCache = options_.statsCache}) {
    if (options_.retryBaseDelay) {
        engine_.setRetryBaseDelay(*options_.retryBaseDelay);
    }
    // The run blocks its thread for its whole length; the control inputs need one thread of
    // their own so they keep their order and are never queued behind a scan.
    runPool_.setMaxThreadCount(1);
    controlPool_.setMaxThreadCount(1);
    settingsPool_.setMaxThreadCount(1);
    backgroundPool_.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));

    libraryChangeDebounce_.setSingleShot(true);
    libraryChangeDebounce_.setInterval(options_.libraryChangeQuietPeriod);
    connect(&libraryChangeDebounce_, &QTimer::timeout, this, [this] {
        if (!scan_.isScanning() && !isSyncing_) {
            scan_.scanLibrary();
        } else {
            scan_.requestFullRescan();
        }
    });

    // The destination's own signals end in the controller's, and what follows a change of folder
    // is coordinated here.
    connect(&destination_, &DestinationController::changed, this, &Exporter::derivedValuesChanged);
    connect(&destination_, &DestinationController::folderApplied, this,
            &Exporter::destinationFolderApplied);
    connect(&destination_, &DestinationController::reconnected, this,
            &Exporter::destinationReconnected);
    connect(&destination_, &DestinationController::refused, this, &Exporter::destinationRefused);
    connect(&destination_, &DestinationController::confirmed, this, [this] {
        const auto folder = destination_.folder();
        scan_.refreshLedgerSummary(*folder);
        scan_.refreshPreflight();
        scan_.recomputeRemaining();
    });
    connect(&destination_, &DestinationController::freeSpaceRead, this,
            &Exporter::clearSpaceStatusIfFixed);
    connect(&scan_, &ScanController::changed, this, &Exporter::derivedValuesChanged);
    connect(&scan_, &ScanController::scanStarted, this,
            [this] { publish(completion_, std::nullopt, &Exporter::completionChanged); });
    connect(&scan_, &ScanController::refusedWithoutAccess, this, [this] {
        setStatus(StatusLine{QT_TRANSLATE_NOOP("Harbory", "Choose your photo folder first.")});
    });
    // Likewise for the library: access starts the first scan and follows the library's changes.
    connect(&library_, &LibraryController::changed, this, &Exporter::derivedValuesChanged);
    connect(&library_, &LibraryController::photoLibraryReplaced, this,
            [this] { libraryObserved_ = false; });
    connect(&library_, &LibraryController::choiceStarted, this, [this] {
        // Statistics of another library must not stay on screen.
        if (scan_.stats()) {
            scan_.requestFullRescan();
        }
    });
    connect(&library_, &LibraryController::bookmarkChanged, this, &Exporter::saveSettings);
    connect(&library_, &LibraryController::accessGrantedApplied, this,
            &Exporter::accessGrantedApplied);
    connect(&library_, &LibraryController::statusGranted, this, &Exporter::libraryStatusGranted);
    connect(&library_, &LibraryController::requestGranted, this, &Exporter::libraryRequestGranted);

    // The activity's own signals stand for the controller's activity properties.
    connect(&activity_, &ActivityController::itemsChanged, this, &Exporter::recentActivityChanged);
    connect(&activity_, &ActivityController::loggedChanged, this, &Exporter::activityLoggedChanged);
    connect(&activity_, &ActivityController::showAllChanged, this,
            &Exporter::showAllActivityChanged);
    connect(&activity_, &ActivityController::filterChanged, this, &Exporter::activityFilterChanged);
    connect(&activity_, &ActivityController::searchChanged, this, &Exporter::activitySearchChanged);
    connect(&activity_, &ActivityController::progressChanged, this, &Exporter::runProgressChanged);
    connect(&activity_, &ActivityController::changed, this, &Exporter::derivedValuesChanged);
    connect(&archiveCheck_, &ArchiveCheck::changed, this, &Exporter::derivedValuesChanged);
    connect(&archiveCheck_, &ArchiveCheck::ledgerChanged, this, [this] {
        // The marked items are failures now, and work for the next sync.
        if (const auto& folder = destination_.folder()) {
            scan_.refreshLedgerSummary(*folder);
            scan_.recomputeRemaining();
        }
    });

    const AppSettings settings = options_.settings->load();
    resourcePolicy_ = settings.resourcePolicy;
    destination_.setSavedBookmark(settings.destinationBookmark);
    library_.setBookmark(settings.libraryBookmark);
    currentExporter() = this;
}

Exporter::~Exporter() {
    // A run prepared on the control thread is handed to the run thread from there, so the control
    // thread is drained first; the stop makes any run of this generation end at once.
    engine_.stop(runGeneration_);
    controlPool_.waitForDone();
    runPool_.waitForDone();
    backgroundPool_.waitForDone();
    settingsPool_.waitForDone();
}

Exporter* Exporter::current() {
    return currentExporter().data();
}

void Exporter::onEngine(std::function<void(ExportEngine&)> work) {
    controlPool_.start([this, work = std::move(work)] { work(engine_); });
}

// Values for QML.

QString Exporter::resourcePolicyName() const {
    return QString::fromLatin1(rawValue(resourcePolicy_).data(),
                               static_cast<qsizetype>(rawValue(resourcePolicy_).size()));
}

void Exporter::setResourcePolicyName(const QString& name) {
    if (auto policy = resourcePolicyFromRaw(name.toStdString())) {
        setResourcePolicy(*policy);
    }
}

QString Exporter::currentRelativePathText() const {
    return QString::fromStdString(currentRelativePath_);
}

QVariantMap Exporter::activeDownloadsValue() const {
    QVariantMap map;
    for (const auto& [name, fraction] : activeDownloads_) {
        map.insert(QString::fromStdString(name), fraction);
    }
    return map;
}

QVariant Exporter::completionValue() const {
    return completion_ ? QVariant(QmlValues::toMap(*completion_)) : QVariant();
}

// Computed values.

OnboardingStep Exporter::onboardingStep() const {
    // A returning user whose library went missing fixes it from the main screen, not through the
    // first-run steps.
    const bool hasDestination = destination_.folder().has_value();
    if (library_.libraryProblem() && hasDestination) {
        return OnboardingStep::ready;
    }
    return decideOnboardingStep({.auth = library_.authState(),
                                 .hasDestination = hasDestination,
                                 .welcomeAcknowledged = library_.didAcknowledgeWelcome(),
                                 .limitedAccepted = library_.limitedAccepted(),
                                 .requestAttempted = library_.didAttemptPhotosRequest() ||
                                                     library_.libraryProblem().has_value()});
}

QString Exporter::onboardingStepName() const {
    return QmlValues::name(onboardingStep());
}

std::int64_t Exporter::neededBytes() const {
    return ControllerRules::neededBytes(scan_.preflight(), scan_.stats());
}

std::optional<SpaceVerdict> Exporter::spaceVerdict() const {
    return ControllerRules::spaceVerdict(scan_.stats().has_value(), neededBytes(),
                                         destination_.freeBytes());
}

QVariant Exporter::spaceVerdictValue() const {
    const auto verdict = spaceVerdict();
    return verdict ? QVariant(QmlValues::toMap(*verdict)) : QVariant();
}

bool Exporter::canSync() const {
    // A library being opened again (just chosen, or retried) can't be read by a run yet.
    return library_.photoLibrary() != nullptr && !resetRunning_ &&
           ControllerRules::canSync(
               {.accessGranted = library_.accessGranted(),
                .hasDestination = destination_.folder().has_value(),
                .destinationNeedsConfirmation = destination_.destinationNeedsConfirmation(),
                .destinationSafetyChecking = destination_.destinationSafetyChecking(),
                .isScanning = scan_.isScanning(),
                .isSyncing = isSyncing_,
                .isCheckingArchive = archiveCheck_.isRunning(),
                .verdict = spaceVerdict()});
}

} // namespace harbory
