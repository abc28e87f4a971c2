// The photo library and the access to it, the part of the controller the onboarding steps, the
// source card and the library's problem box read: which folder (or catalog) is the library, its
// answer to "may we read it", the first-run acknowledgements, whether the launch check is over,
// and why the library can't be read when it can't. The application controller owns one and
// coordinates what access means for the rest (the first scan, following the library's changes);
// QML reads it as the controller's `library` and calls its actions.
//
// Main thread only. Opening a library (a catalog parse, a folder walk) and asking its status run
// on the pool it is given; their answers come back to the main thread, and an answer for a
// library chosen since is dropped. Every assignment emits its change signal (also with an equal
// value) and then changed().
#pragma once

#include "app/LibraryProblem.h"
#include "app/PlatformServices.h"
#include "core/AuthState.h"

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace harbory {

class PhotoLibrary;

class LibraryController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool accessGranted READ accessGranted NOTIFY accessGrantedChanged)
    Q_PROPERTY(QString authState READ authStateName NOTIFY authStateChanged)
    Q_PROPERTY(
        bool didAcknowledgeWelcome READ didAcknowledgeWelcome NOTIFY didAcknowledgeWelcomeChanged)
    Q_PROPERTY(bool limitedAccepted READ limitedAccepted NOTIFY limitedAcceptedChanged)
    Q_PROPERTY(bool didAttemptPhotosRequest READ didAttemptPhotosRequest NOTIFY
                   didAttemptPhotosRequestChanged)
    Q_PROPERTY(bool didCompleteLaunchCheck READ didCompleteLaunchCheck NOTIFY
                   didCompleteLaunchCheckChanged)

public:
    // Opens a library location (a folder, or a catalog file ending in ".json"); throws when it
    // cannot. Any thread.
    using Opener = std::function<std::shared_ptr<PhotoLibrary>(const std::string&)>;

    // `pool` runs the library's opening and must outlive the controller's work (its owner waits
    // for it). `running` answers whether a run reads the library now: it can't change then.
    LibraryController(PlatformServices& platform, Opener open, QThreadPool& pool,
                      std::function<bool()> running);

    // The location confirmed at an earlier session (a bookmark), or none.
    void setBookmark(std::optional<std::vector<std::uint8_t>> bookmark);
    // Opens the confirmed library and reads its status off the main thread; `done` runs on the
    // main thread once the answer is applied (at once when no location was ever confirmed).
    Q_INVOKABLE void refreshAuthStatus();
    void refreshAuthStatus(std::function<void()> done);
    // Shows the library-folder chooser (the access request on this platform); refused while a
    // run reads the library.
    Q_INVOKABLE void requestPhotosAccess();
    // Another photo library, chosen whenever no sync runs.
    Q_INVOKABLE void chooseLibrary();
    // Looks at the library again after a problem (a disk reconnected, permissions fixed).
    Q_INVOKABLE void retryLibrary();
    Q_INVOKABLE void acknowledgeWelcome();
    // Only a library that answered "limited" has something to accept.
    Q_INVOKABLE void acceptLimitedAccess();
    // Access is granted from now on; accessGrantedApplied follows.
    void markAccessGranted();
    void completeLaunchCheck();

    bool accessGranted() const { return accessGranted_; }
    AuthState authState() const { return authState_; }
    QString authStateName() const;
    bool didAcknowledgeWelcome() const { return didAcknowledgeWelcome_; }
    bool limitedAccepted() const { return limitedAccepted_; }
    bool didAttemptPhotosRequest() const { return didAttemptPhotosRequest_; }
    bool didCompleteLaunchCheck() const { return didCompleteLaunchCheck_; }
    // The photo library at the confirmed location; none before a location was confirmed, while a
    // new one is being opened, or when it cannot be opened.
    const std::shared_ptr<PhotoLibrary>& photoLibrary() const { return library_; }
    // Where the last check found the library (also when it could not be read).
    const std::optional<std::filesystem::path>& location() const { return location_; }
    const std::optional<std::vector<std::uint8_t>>& bookmark() const { return bookmark_; }
    // Why the confirmed library can't be read, if it can't.
    const std::optional<LibraryProblem>& libraryProblem() const { return problem_; }
    // The photo library's display name, empty before a library is open.
    std::string sourceName() const;

signals:
    void accessGrantedChanged();
    void authStateChanged();
    void didAcknowledgeWelcomeChanged();
    void limitedAcceptedChanged();
    void didAttemptPhotosRequestChanged();
    void didCompleteLaunchCheckChanged();
    void libraryProblemChanged();
    // After each of the above, and when the library itself is replaced.
    void changed();
    // The library object was replaced (or dropped while a new one opens): observers of the old
    // one are gone.
    void photoLibraryReplaced();
    // The user chose another location; its answer follows.
    void choiceStarted();
    // The confirmed location's bookmark changed: the settings are saved again.
    void bookmarkChanged();
    // After markAccessGranted.
    void accessGrantedApplied();
    // A status read by refreshAuthStatus granted access; `changed` when it is not the previous.
    void statusGranted(bool changed);
    // The answer to requestPhotosAccess (or a dismissed chooser) granted access.
    void requestGranted();

private:
    struct Check;
    // Any thread: opens the location unless `existing` is given, and asks its status (or asks
    // for access when `request`).
    static Check check(const Opener& open, const std::filesystem::path& location,
                       std::shared_ptr<PhotoLibrary> existing, bool request);
    void adopt(const Check& check);
    void applyAuthStatus(long raw);
    void applyAuthorizationCallback(long raw);
    void useLocation(const std::filesystem::path& chosen);
    using Signal = void (LibraryController::*)();
    template <typename T, typename V> void publish(T& field, V&& value, Signal signal) {
        field = std::forward<V>(value);
        emit(this->*signal)();
        emit changed();
    }

    PlatformServices& platform_;
    Opener open_;
    QThreadPool& pool_;
    std::function<bool()> running_;

    bool accessGranted_ = false;
    AuthState authState_ = AuthState::notDetermined;
    bool didAcknowledgeWelcome_ = false;
    bool limitedAccepted_ = false;
    bool didAttemptPhotosRequest_ = false;
    bool didCompleteLaunchCheck_ = false;
    std::optional<std::vector<std::uint8_t>> bookmark_;
    std::shared_ptr<PhotoLibrary> library_;
    std::optional<std::filesystem::path> location_;
    // Counts the library choices: a check of an earlier one is dropped.
    long long choice_ = 0;
    std::optional<LibraryProblem> problem_;
};

} // namespace harbory
