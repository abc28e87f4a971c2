// A transaction that ends with its scope: commit() makes it durable, anything else (an exception
// on the way out included) rolls it back, so a half-done series of writes never stays in a file.
//
// Threads: belongs to its connection's thread. Transactions do not nest: begin one only on a
// connection that is not in one.
#pragma once

namespace harbory {

class SqliteConnection;

class SqliteTransaction {
public:
    enum class Kind {
        // Takes the write lock at the first write; for reads that must see one snapshot.
        deferred,
        // Takes the write lock at once (waiting up to the busy timeout), so a writer never fails
        // halfway because another connection wrote first.
        immediate,
    };

    // Begins. Throws SQLiteError ("exec failed: …") when SQLite refuses, for example when the
    // write lock stays held past the busy timeout.
    explicit SqliteTransaction(SqliteConnection& connection, Kind kind = Kind::immediate);
    // Rolls back unless committed; never throws.
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    // Commits. Throws SQLiteError when the commit fails (a full disk, a lost lock); the
    // transaction is then rolled back, never left open.
    void commit();

private:
    void rollback() noexcept;

    SqliteConnection& connection_;
    bool open_ = true;
};

} // namespace harbory
