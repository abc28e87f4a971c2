/*
 * Joins the parts of the application into one controller. The destination, library, scan and run
 * parts never hold each other: each is given lambdas that ask this object for what it needs from
 * the rest, and reports back through signals connected in the constructor. Their change signals
 * all end in derivedValuesChanged, because the onboarding step, the space verdict and the
 * permission to sync mix the state of several parts and are worked out anew on each call.
 * Background work goes to two pools, and the destructor waits for both.
 */
#include "app/Exporter.h"

#include "app/ControllerRules.h"
#include "app/QmlValues.h"
#include "core/DiskSpace.h"
#include "core/SettingsStore.h"
#include "core/StatsCache.h"
#include "engine/photos/LibraryLocation.h"

namespace harbory {

namespace {

// Holds the exporter constructed last. As a QPointer it turns null when that object is destroyed
// and doesn't fall back to an earlier one: after A and then B are made, destroying B leaves null
// even if A still lives.
QPointer<Exporter>& currentExporter() {
    static QPointer<Exporter> exporter;
    return exporter;
}

// Fills only what the caller left null or empty, so a test can replace one piece and keep the
// rest. The two disk functions are filled separately: options that set just freeBytes keep it and
// get DiskSpace's name. sizeCache gets no default here and is passed on as it came.
ExporterOptions withDefaults(ExporterOptions options) {
    if (options.settings == nullptr) {
        options.settings = &SettingsStore::shared();
    }
    if (options.statsCache == nullptr) {
        options.statsCache = &StatsCache::shared();
    }
    if (!options.openLibrary) {
        options.openLibrary = [](const std::string& location) {
            return openPhotoLibrary(location, FolderChanges::watched);
        };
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

// Members are initialized in the order the class declares them, so options_ must be declared ahead
// of the parts that read it here. The lambdas capture `this` and reach into parts that may not be
// constructed yet; they may be called only once construction is over. DestinationController keeps
// to this: its constructor just stores them and starts a timer, which fires from the event loop.
Exporter::Exporter(PlatformServices& platform, ExporterOptions options, QObject* parent)
    : QObject(parent), platform_(platform), options_(withDefaults(std::move(options))),
      destination_(platform_, options_.disk, backgroundPool_,
                   {.busy =
                        [this] {
                            // Wider than `syncing` below. During an archive check, for example,
                            // busy is true and syncing false: another folder is turned away, yet
                            // the poll timer goes on reading the disk.
                            return run_.isSyncing() || run_.isRunActive() || resetRunning_ ||
                                   archiveCheck_.isRunning();
                        },
                    .syncing = [this] { return run_.isSyncing(); },
                    .libraryLocation = [this] { return library_.location(); }},
                   options_.destinationPollInterval),
      library_(platform_, options_.openLibrary, backgroundPool_,
               [this] { return run_.isSyncing() || run_.isRunActive(); }),
      scan_(backgroundPool_, {.accessGranted = [this] { return library_.accessGranted(); },
                              .syncing = [this] { return run_.isSyncing(); },
                              .library = [this] { return library_.photoLibrary(); },
                              .destination = [this] { return destination_.folder(); },
                              .policy = [this] { return resourcePolicy_; },
                              .now = [this] { return now(); },
                              .sizeCache = options_.sizeCache,
                              .statsCache = options_.statsCache}),
      run_(backgroundPool_, activity_,
           {.mayStart = [this] { return canSync(); },
            .library = [this] { return library_.photoLibrary(); },
            .destination = [this] { return destination_.folder(); },
            .destinationName = [this] { return destination_.destinationName(); },
            .policy = [this] { return resourcePolicy_; },
            .now = [this] { return now(); },
            .sizeCache = options_.sizeCache},
           options_.retryBaseDelay) {
    // With a single thread, the tasks given to this pool can't overlap.
    settingsPool_.setMaxThreadCount(1);
    // At least two threads, so one blocking disk read doesn't hold up all other work: one core
    // gives 2, eight give 8.
    backgroundPool_.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));

    // Starting a running single-shot timer begins its interval again, so a burst of changes leads
    // to one timeout, after the quiet period.
    libraryChangeDebounce_.setSingleShot(true);
    libraryChangeDebounce_.setInterval(options_.libraryChangeQuietPeriod);
    connect(&libraryChangeDebounce_, &QTimer::timeout, this, [this] {
        // A change that settles during a scan or a sync must not start a second scan on top of it;
        // it is passed on as a request instead.
        if (!scan_.isScanning() && !run_.isSyncing()) {
            scan_.scanLibrary();
        } else {
            scan_.requestFullRescan();
        }
    });

    // The destination's own signals end in the controller's, and what follows a change of folder
    // is coordinated here.
    connect(&destination_, &DestinationController::changed, this, &Exporter::derivedValuesChanged);
    // A direct call, as both objects live on one thread: destinationFolderApplied has returned
    // before the destination goes on to emit destinationApplied.
    connect(&destination_, &DestinationController::folderApplied, this,
            &Exporter::destinationFolderApplied);
    // By the time this arrives the new free space is set and the safety check has been started
    // again, so destinationSafetyChecking() reads true in the slot.
    connect(&destination_, &DestinationController::reconnected, this,
            &Exporter::destinationReconnected);
    connect(&destination_, &DestinationController::refused, this, &Exporter::destinationRefused);
    connect(&destination_, &DestinationController::confirmed, this, [this] {
        const auto folder = destination_.folder();
        // Dereferenced without a test because `confirmed` is emitted only after the destination
        // found its folder still set and unchanged, and the slot runs within that emit.
        scan_.refreshLedgerSummary(*folder);
        scan_.refreshPreflight();
        scan_.recomputeRemaining();
    });
    connect(&destination_, &DestinationController::freeSpaceRead, this,
            &Exporter::clearSpaceStatusIfFixed);
    connect(&scan_, &ScanController::changed, this, &Exporter::derivedValuesChanged);
    connect(&scan_, &ScanController::scanStarted, &run_, &RunController::clearCompletion);
    connect(&scan_, &ScanController::refusedWithoutAccess, this, [this] {
        setStatus(StatusLine{QT_TRANSLATE_NOOP("Harbory", "Choose your photo folder first.")});
    });
    // Likewise for the library: access starts the first scan and follows the library's changes.
    connect(&library_, &LibraryController::changed, this, &Exporter::derivedValuesChanged);
    // Whatever the flag says concerns the library just replaced, so it must not carry over to the
    // new one.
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

    // The run speaks on the status line and its end changes what the other parts count; whether
    // it goes on decides what may start. Its progress figures concern only the sync screen.
    connect(&run_, &RunController::changed, this, &Exporter::derivedValuesChanged);
    connect(&run_, &RunController::runStarted, this, [this] { spaceStatusShown_ = false; });
    connect(&run_, &RunController::statusSaid, this,
            [this](const StatusLine& line) { setStatus(line); });
    connect(&run_, &RunController::runFinished, this, &Exporter::runFinished);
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
    // Only stored here: no folder is shown until restoreSavedDestination resolves the bookmark.
    destination_.setSavedBookmark(settings.destinationBookmark);
    library_.setBookmark(settings.libraryBookmark);
    currentExporter() = this;
}

// The run is shut down before the wait, and both waits come before any member is destroyed, since
// pool tasks may still use them. Waiting doesn't process events, so results queued for this thread
// are not delivered meanwhile. current() still returns this object until the QObject base is
// destroyed.
Exporter::~Exporter() {
    run_.shutdown();
    backgroundPool_.waitForDone();
    settingsPool_.waitForDone();
}

Exporter* Exporter::current() {
    return currentExporter().data();
}

// Values for QML.

QString Exporter::resourcePolicyName() const {
    return QString::fromLatin1(rawValue(resourcePolicy_).data(),
                               static_cast<qsizetype>(rawValue(resourcePolicy_).size()));
}

// A name that matches no policy is ignored and the current policy stays.
void Exporter::setResourcePolicyName(const QString& name) {
    if (auto policy = resourcePolicyFromRaw(name.toStdString())) {
        setResourcePolicy(*policy);
    }
}

// Computed values.

OnboardingStep Exporter::onboardingStep() const {
    // A returning user whose library went missing fixes it from the main screen, not through the
    // first-run steps.
    const bool hasDestination = destination_.folder().has_value();
    // Needs the folder itself, not just a saved bookmark: until the restore has finished,
    // hasDestination is false and the ordinary steps decide.
    if (library_.libraryProblem() && hasDestination) {
        return OnboardingStep::ready;
    }
    // A library problem counts as an attempted request, so with no destination and no request
    // made, requestAttempted is still true.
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

// Whether statistics exist is passed separately because neededBytes() is a plain number and can't
// say that nothing was scanned yet. The free space may be empty too, when the disk is away.
std::optional<SpaceVerdict> Exporter::spaceVerdict() const {
    return ControllerRules::spaceVerdict(scan_.stats().has_value(), neededBytes(),
                                         destination_.freeBytes());
}

// An invalid QVariant reaches QML as undefined, which stands for "no verdict yet".
QVariant Exporter::spaceVerdictValue() const {
    const auto verdict = spaceVerdict();
    return verdict ? QVariant(QmlValues::toMap(*verdict)) : QVariant();
}

// The run asks this same function through mayStart, so a condition changed here also changes what
// a run may do. The safety check needs its own flag: when a folder is applied, needsConfirmation
// is first reset to false and may turn true only when the check answers, so in between it alone
// would make an unchecked folder look accepted.
bool Exporter::canSync() const {
    // A library being opened again (just chosen, or retried) can't be read by a run yet.
    return library_.photoLibrary() != nullptr && !resetRunning_ &&
           ControllerRules::canSync(
               {.accessGranted = library_.accessGranted(),
                .hasDestination = destination_.folder().has_value(),
                .destinationNeedsConfirmation = destination_.destinationNeedsConfirmation(),
                .destinationSafetyChecking = destination_.destinationSafetyChecking(),
                .isScanning = scan_.isScanning(),
                .isSyncing = run_.isSyncing(),
                .isCheckingArchive = archiveCheck_.isRunning(),
                .verdict = spaceVerdict()});
}

} // namespace harbory
