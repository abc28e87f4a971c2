// The destination folder, the part of the controller the destination card, the free-space
// figures and the folder's confirmation read: choosing it (or restoring the saved one at launch),
// the safety check of a folder that already holds other files, its confirmation, and the free
// space and name of its disk, read again every poll interval so a disk plugged back in is seen.
// The application controller owns one and coordinates what follows a change (the ledger read, the
// preflight, a scan); QML reads it as the controller's `destination` and calls its actions.
//
// Main thread only. Disk reads, bookmarks and the ledger's creation run on the pool it is given;
// their results come back to the main thread and are dropped when the destination changed
// meanwhile. Every assignment emits its change signal (also with an equal value) and then
// changed().
#pragma once

#include "app/DiskProbe.h"
#include "app/PlatformServices.h"

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace harbory {

class DestinationController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUrl destinationURL READ destinationURL NOTIFY destinationURLChanged)
    Q_PROPERTY(QString destinationName READ destinationNameText NOTIFY destinationNameChanged)
    Q_PROPERTY(QVariant freeBytes READ freeBytesValue NOTIFY freeBytesChanged)
    Q_PROPERTY(bool destinationNeedsConfirmation READ destinationNeedsConfirmation NOTIFY
                   destinationNeedsConfirmationChanged)
    Q_PROPERTY(bool destinationSafetyChecking READ destinationSafetyChecking NOTIFY
                   destinationSafetyCheckingChanged)

public:
    // What the owner answers when asked; each function is called on the main thread.
    struct Context {
        // A run, a reset or an archive check goes on: the destination must not change under it.
        std::function<bool()> busy = [] { return false; };
        // A sync runs: its own figures stand, the disk is not read again meanwhile.
        std::function<bool()> syncing = [] { return false; };
        // Where the photo library is; an archive in, at or around it is refused.
        std::function<std::optional<std::filesystem::path>()> libraryLocation = [] {
            return std::optional<std::filesystem::path>();
        };
    };

    // `pool` runs the disk reads and must outlive the controller's work (its owner waits for it).
    // A zero `pollInterval` reads the disk again only when asked.
    DestinationController(PlatformServices& platform, DiskProbe disk, QThreadPool& pool,
                          Context context, std::chrono::milliseconds pollInterval);

    // Shows the folder chooser whenever no run, reset or archive check goes on.
    Q_INVOKABLE void chooseDestination();
    // Takes `folder` once its disk was read off the main thread; folderApplied(true) and then
    // destinationApplied follow, or refused with the reason. Refused (silently) while busy.
    void useDestination(const std::filesystem::path& folder);
    // The bookmark saved at the last session, resolved before anything else is shown.
    void setSavedBookmark(std::optional<std::vector<std::uint8_t>> bookmark);
    // Resolves the saved bookmark; `done` runs on the main thread when the restore is over (at
    // once when there is nothing to restore), after folderApplied(false) when it was restored.
    void restoreSavedDestination(std::function<void()> done = {});
    // The user agrees to keep the archive in a folder that holds other files: its ledger is made,
    // so it counts as an archive from now on. Refused unless a confirmation is asked for and
    // nothing is busy; confirmed or refused follows.
    Q_INVOKABLE void confirmDestination();
    // Reads the disk's free space again, also when a read is on its way.
    Q_INVOKABLE void refreshFreeBytes();
    Q_INVOKABLE void openArchive();
    // Whether the folder needs the user's confirmation, read off the main thread.
    void checkDestinationSafety(const std::filesystem::path& folder);
    // Reads the disk again unless a sync runs or a read is on its way; the poll timer calls it.
    void pollDestination();

    const std::optional<std::filesystem::path>& folder() const { return folder_; }
    QUrl destinationURL() const;
    const std::string& destinationName() const { return name_; }
    QString destinationNameText() const { return QString::fromStdString(name_); }
    const std::optional<std::int64_t>& freeBytes() const { return freeBytes_; }
    QVariant freeBytesValue() const;
    bool destinationNeedsConfirmation() const { return needsConfirmation_; }
    bool destinationSafetyChecking() const { return safetyChecking_; }
    const std::optional<std::vector<std::uint8_t>>& savedBookmark() const { return savedBookmark_; }
    // What the settings keep: the destination's bookmark, or the saved one not restored yet.
    std::optional<std::vector<std::uint8_t>> bookmarkToSave() const {
        return folder_ ? bookmark_ : savedBookmark_;
    }

signals:
    void destinationURLChanged();
    void destinationNameChanged();
    void freeBytesChanged();
    void destinationNeedsConfirmationChanged();
    void destinationSafetyCheckingChanged();
    // After each of the above.
    void changed();
    // A folder became the destination: chosen by the user (`chosen`) or restored at launch. Its
    // name and free space are set and its safety check has started.
    void folderApplied(bool chosen);
    // After folderApplied(true) and everything connected to it.
    void destinationApplied();
    // A chosen folder, or its confirmation, was refused; `reason` is the sentence to show.
    void refused(const QString& reason);
    // The folder was confirmed: its ledger now exists.
    void confirmed();
    // The disk was away and is back (not during a sync): everything read from it is stale.
    void reconnected();
    // A read of the disk found another free space (after reconnected, if it came back).
    void freeSpaceRead();

private:
    using Signal = void (DestinationController::*)();
    template <typename T, typename V> void publish(T& field, V&& value, Signal signal) {
        field = std::forward<V>(value);
        emit(this->*signal)();
        emit changed();
    }
    void show(const std::filesystem::path& folder, const std::string& name,
              const std::optional<std::int64_t>& freeBytes,
              const std::optional<std::vector<std::uint8_t>>& bookmark);
    void readDisk(const std::filesystem::path& folder, bool always);
    void applyDisk(const std::filesystem::path& folder, std::optional<std::int64_t> free,
                   const std::string& name);

    PlatformServices& platform_;
    DiskProbe disk_;
    QThreadPool& pool_;
    Context context_;
    QTimer poll_;

    std::optional<std::filesystem::path> folder_;
    std::string name_;
    std::optional<std::int64_t> freeBytes_;
    bool needsConfirmation_ = false;
    bool safetyChecking_ = false;
    std::optional<std::vector<std::uint8_t>> savedBookmark_;
    // Made off the main thread when the destination was chosen (or the saved one).
    std::optional<std::vector<std::uint8_t>> bookmark_;
    // Counts the choices: a slower read for an earlier one is dropped.
    long long choice_ = 0;
    bool readRunning_ = false;
    // A read asked for while one was under way: that one may have read the disk before the
    // change the caller knows of, so another follows it.
    bool readAgain_ = false;
};

} // namespace harbory
