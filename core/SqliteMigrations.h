// The numbered schema steps of one kind of SQLite file, applied by its user_version. Step N
// brings a file from version N-1 to N. Opening a file runs every step above its version in one
// transaction and stores the new version in that transaction, so an upgrade either completes or
// leaves the file exactly as it was.
//
// A statement that fails because what it adds is already there (a duplicate column, an existing
// table or index) counts as done: files from before versions were numbered hold some of the
// steps' results already. Any other failure stops the upgrade and rolls it back. A file whose
// version is above the last step was written by a newer program; it is left alone and reported,
// so the caller can refuse it.
//
// Threads: stateless after construction; apply runs on the connection's thread.
#pragma once

#include <vector>

namespace harbory {

class SQLiteError;
class SqliteConnection;

class SqliteMigrations {
public:
    struct Step {
        // The version a file has after this step; steps count 1, 2, 3, … without gaps.
        int version = 0;
        std::vector<const char*> statements;
    };

    struct Outcome {
        // The file's version when it was opened.
        int found = 0;
        // The version it has now: latest, or found when newer.
        int now = 0;
        // Written by a newer program; nothing was changed.
        bool newer = false;

        bool upgraded() const { return now > found; }
    };

    explicit SqliteMigrations(std::vector<Step> steps);

    int latestVersion() const;

    // Brings the file to latestVersion. A file already there (or newer) costs one read and no
    // lock. Throws SQLiteError ("upgrade to version N failed: …") when a step fails (nothing of
    // the upgrade is kept) or the write lock cannot be had.
    Outcome apply(SqliteConnection& connection) const;

    // True for the failures that mean "already there".
    static bool isAlreadyThere(const SQLiteError& error);

private:
    std::vector<Step> steps_;
};

} // namespace harbory
