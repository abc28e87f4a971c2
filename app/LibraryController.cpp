/*
 * Opens the chosen photo library on a pool thread, asks whether it may be read, and turns the
 * answer into properties and signals on the main thread. There are two ways in: refreshAuthStatus
 * looks again at the stored bookmark, and requestPhotosAccess shows a folder chooser whose result
 * goes to useLocation. Both run check on the pool and come back through adopt, which must run
 * before the status is applied so that handlers of the granted signals find the new library in
 * place. The counter choice_ ties each answer to the choice it was started for.
 */
#include "app/LibraryController.h"

#include "app/Diagnostics.h"
#include "app/LogCategories.h"
#include "app/QmlValues.h"
#include "engine/photos/PhotoLibrary.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrent>
#include <future>

namespace harbory {

namespace {

// Read by people only. applyAuthorizationCallback writes its own abbreviated copy to the
// diagnostics, so a change here belongs there too.
constexpr const char* authMeaning =
    "(0=notDetermined 1=restricted 2=denied 3=authorized 4=limited)";

// Qt knows the path only while an application object exists; without one the diagnostics get an
// empty string.
QString bundlePath() {
    return QCoreApplication::instance() != nullptr ? QCoreApplication::applicationFilePath()
                                                   : QString();
}

// Limited counts as access here: raw 3 and 4 pass, 0, 1 and 2 don't.
bool grantsAccess(long raw) {
    return raw == AuthorizationStatus::authorized || raw == AuthorizationStatus::limited;
}

// AuthState has no restricted case here, so this never yields raw 1.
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

// Nothing is returned when the system names no pictures folder, because an empty path would
// otherwise pass for a real starting place.
std::optional<std::filesystem::path> picturesFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    return std::filesystem::path(folder.toStdString());
}

} // namespace

// The library at the confirmed location, opened and asked for its status off the main thread:
// opening parses a catalog and the first status of a folder walks its subfolders.
struct LibraryController::Check {
    std::filesystem::path location;
    // Null when opening threw.
    std::shared_ptr<PhotoLibrary> library;
    // Starts as denied, so a library that could not be opened counts as giving no access when
    // check makes its diagnosis.
    long status = AuthorizationStatus::denied;
    std::optional<LibraryProblem> problem;
};

// `platform` is kept by reference and background tasks use its address, so it too must outlive the
// work on the pool.
LibraryController::LibraryController(PlatformServices& platform, Opener open, QThreadPool& pool,
                                     std::function<bool()> running)
    : platform_(platform), open_(std::move(open)), pool_(pool), running_(std::move(running)) {}

// Stores the value without a signal: bookmarkChanged would ask for the settings to be saved again.
// Nothing is opened until refreshAuthStatus runs.
void LibraryController::setBookmark(std::optional<std::vector<std::uint8_t>> bookmark) {
    bookmark_ = std::move(bookmark);
}

QString LibraryController::authStateName() const {
    return QmlValues::name(authState_);
}

std::string LibraryController::sourceName() const {
    return library_ ? library_->displayName() : std::string();
}

// Static, so that the pool thread works on its arguments alone and can't touch members the main
// thread may be changing.
LibraryController::Check LibraryController::check(const Opener& open,
                                                  const std::filesystem::path& location,
                                                  std::shared_ptr<PhotoLibrary> existing,
                                                  bool request) {
    Check check;
    check.location = location;
    check.library = std::move(existing);
    std::optional<std::string> openError;
    // An open library is reused, which lets adopt see the same pointer and leave its observers
    // alone.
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
            // The callback shares ownership of the promise, which keeps it alive until set_value
            // has returned even if this thread has already woken and left the block. It may answer
            // only once, since a second set_value throws.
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

void LibraryController::refreshAuthStatus() {
    refreshAuthStatus({});
}

void LibraryController::refreshAuthStatus(std::function<void()> done) {
    // Access is not determined until the user has confirmed a library location once.
    if (!bookmark_) {
        applyAuthStatus(AuthorizationStatus::notDetermined);
        if (done) {
            done();
        }
        return;
    }
    // The task gets copies of the opener, bookmark and library pointer, taken here on the main
    // thread, so a later choice can't change them under it.
    PlatformServices* platform = &platform_;
    const Opener open = open_;
    QtConcurrent::run(
        &pool_,
        [platform, open, bookmark = *bookmark_, existing = library_]() -> std::optional<Check> {
            const auto location = platform->resolveBookmark(bookmark);
            if (!location) {
                // An empty answer means the bookmark led to no location. The continuation then
                // applies denied and leaves library, location and problem as they were.
                return std::nullopt;
            }
            return check(open, *location, existing, false);
        })
        .then(this, [this, done, choice = choice_](std::optional<Check> answer) {
            // A library chosen meanwhile replaces this answer.
            if (choice_ == choice) {
                if (answer) {
                    adopt(*answer);
                }
                applyAuthStatus(answer ? answer->status : AuthorizationStatus::denied);
            }
            // Runs also when the answer was dropped, so a caller waiting for the check to end
            // isn't left hanging.
            if (done) {
                done();
            }
        });
}

// Compares pointers, so a recheck of the same library doesn't announce a replacement. The problem
// is published even when there is none, which clears an earlier one and also emits the changed()
// that photoLibraryReplaced needs.
void LibraryController::adopt(const Check& check) {
    location_ = check.location;
    if (library_ != check.library) {
        library_ = check.library;
        emit photoLibraryReplaced();
    }
    publish(problem_, check.problem, &LibraryController::libraryProblemChanged);
}

void LibraryController::applyAuthStatus(long raw) {
    qCInfo(authLog).noquote()
        << QStringLiteral("refreshAuthStatus read raw=%1 %2").arg(raw).arg(authMeaning);
    Diagnostics::write("refreshAuthStatus", {{"raw", static_cast<long long>(raw)},
                                             {"bundle", bundlePath().toStdString()}});
    // Taken before publish overwrites it. A first check going from notDetermined to authorized
    // emits statusGranted(true); the same answer again emits false.
    const AuthState previous = authState_;
    publish(authState_, authStateFromRawStatus(raw), &LibraryController::authStateChanged);
    if (!grantsAccess(raw)) {
        publish(accessGranted_, false, &LibraryController::accessGrantedChanged);
        return;
    }
    markAccessGranted();
    emit statusGranted(authState_ != previous);
}

void LibraryController::requestPhotosAccess() {
    if (running_()) {
        return;
    }
    publish(didAttemptPhotosRequest_, true, &LibraryController::didAttemptPhotosRequestChanged);
    // Kept for a dismissed chooser, which puts this status through the callback again; if it
    // already granted access, requestGranted is emitted once more.
    const long before = rawStatus(authState_);
    qCInfo(authLog).noquote()
        << QStringLiteral("requestPhotosAccess: showing the folder chooser (before raw=%1)")
               .arg(before);
    Diagnostics::write("requestPhotosAccess.before", {{"raw", static_cast<long long>(before)},
                                                      {"bundle", bundlePath().toStdString()}});

    std::optional<std::filesystem::path> startAt;
    if (problem_) {
        // The folder that is gone can't be opened; its parent is the nearest place to look.
        startAt = problem_->location.parent_path();
    } else {
        startAt = location_;
    }
    if (!startAt) {
        startAt = picturesFolder();
    }
    // The chooser may answer after this object is gone; the QPointer is null by then.
    QPointer<LibraryController> self(this);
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
            self->useLocation(*chosen);
        });
}

void LibraryController::chooseLibrary() {
    requestPhotosAccess();
}

// Asks about a run again, because one may have started while the chooser was open.
void LibraryController::useLocation(const std::filesystem::path& chosen) {
    // A run reads the library it started with; another can't take its place meanwhile.
    if (running_()) {
        return;
    }
    // Outdates every check still under way: one started at 0 finds 1 here and its answer is
    // dropped.
    const long long choice = ++choice_;
    // Dropped before the new one opens, so nobody goes on using the old library under the new
    // choice. These members change without publish, hence the explicit changed() below.
    library_.reset();
    emit photoLibraryReplaced();
    emit choiceStarted();
    emit changed();
    const Opener open = open_;
    PlatformServices* platform = &platform_;
    QtConcurrent::run(&pool_,
                      [open, platform, chosen] {
                          auto bookmark = platform->createBookmark(chosen);
                          // Passing no existing library forces a fresh open, and `true` asks for
                          // access instead of only reading the status.
                          return std::make_pair(std::move(bookmark),
                                                check(open, chosen, nullptr, true));
                      })
        .then(this,
              [this, choice](std::pair<std::optional<std::vector<std::uint8_t>>, Check> answer) {
                  if (choice_ != choice) {
                      return;
                  }
                  auto& [bookmark, checked] = answer;
                  // Taken over even when the library failed to open, so that retryLibrary can look
                  // at the same place again.
                  bookmark_ = std::move(bookmark);
                  emit bookmarkChanged();
                  adopt(checked);
                  applyAuthorizationCallback(checked.library ? checked.status
                                                             : AuthorizationStatus::denied);
              });
}

// Unlike applyAuthStatus, a grant doesn't set accessGranted_ here; it only emits requestGranted,
// and markAccessGranted is a separate call. A refusal does clear it.
void LibraryController::applyAuthorizationCallback(long raw) {
    qCInfo(authLog).noquote()
        << QStringLiteral("requestAuthorization callback raw=%1 %2").arg(raw).arg(authMeaning);
    Diagnostics::write(
        "requestAuthorization.callback",
        {{"raw", static_cast<long long>(raw)},
         {"meaning", std::string("0=notDet 1=restricted 2=denied 3=auth 4=limited")}});
    publish(authState_, authStateFromRawStatus(raw), &LibraryController::authStateChanged);
    if (!grantsAccess(raw)) {
        publish(accessGranted_, false, &LibraryController::accessGrantedChanged);
        return;
    }
    emit requestGranted();
}

void LibraryController::markAccessGranted() {
    publish(accessGranted_, true, &LibraryController::accessGrantedChanged);
    emit accessGrantedApplied();
}

void LibraryController::completeLaunchCheck() {
    publish(didCompleteLaunchCheck_, true, &LibraryController::didCompleteLaunchCheckChanged);
}

void LibraryController::acknowledgeWelcome() {
    publish(didAcknowledgeWelcome_, true, &LibraryController::didAcknowledgeWelcomeChanged);
}

void LibraryController::acceptLimitedAccess() {
    if (authState_ != AuthState::limited) {
        return;
    }
    publish(limitedAccepted_, true, &LibraryController::limitedAcceptedChanged);
    markAccessGranted();
}

// After a failed open library_ is null, so this opens the location anew; a library that opened but
// refused access is only asked again.
void LibraryController::retryLibrary() {
    if (!running_()) {
        refreshAuthStatus();
    }
}

} // namespace harbory
