#!/usr/bin/env python3
"""Writes one ledger of each earlier format for the upgrade tests. Run once by hand; the tests only
read the results (they copy them to a temporary folder before opening).

The CREATE statements are the ones the earlier versions ran, character for character. Each ledger
was left in write-ahead-log mode and closed cleanly, as those versions left them, so no -wal file
belongs with it. Every file holds the same rows (see ROWS): a done asset with all five paths, a done
asset whose name the case-variant tests look up, a failed asset and the two run facts.
"""
import os
import sqlite3

HERE = os.path.dirname(os.path.abspath(__file__))

EIGHT_COLUMNS = (
    "CREATE TABLE IF NOT EXISTS assets (\n"
    "    id TEXT PRIMARY KEY,\n"
    "    filename TEXT NOT NULL DEFAULT '',\n"
    "    creation_date REAL,\n"
    "    relative_path TEXT NOT NULL DEFAULT '',\n"
    "    bytes INTEGER NOT NULL DEFAULT 0,\n"
    "    status TEXT NOT NULL,\n"
    "    error TEXT,\n"
    "    synced_at REAL\n"
    ");"
)

ALL_COLUMNS = (
    "CREATE TABLE IF NOT EXISTS assets (\n"
    "    id TEXT PRIMARY KEY,\n"
    "    filename TEXT NOT NULL DEFAULT '',\n"
    "    creation_date REAL,\n"
    "    relative_path TEXT NOT NULL DEFAULT '',\n"
    "    bytes INTEGER NOT NULL DEFAULT 0,\n"
    "    status TEXT NOT NULL,\n"
    "    error TEXT,\n"
    "    synced_at REAL,\n"
    "    width INTEGER NOT NULL DEFAULT 0,\n"
    "    height INTEGER NOT NULL DEFAULT 0,\n"
    "    kind TEXT NOT NULL DEFAULT 'photo',\n"
    "    is_live INTEGER NOT NULL DEFAULT 0,\n"
    "    paired_path TEXT,\n"
    "    edited_path TEXT,\n"
    "    alternate_path TEXT,\n"
    "    is_hidden INTEGER NOT NULL DEFAULT 0,\n"
    "    is_favorite INTEGER NOT NULL DEFAULT 0,\n"
    "    latitude REAL,\n"
    "    longitude REAL,\n"
    "    albums TEXT,\n"
    "    edited_paired_path TEXT\n"
    ");"
)

META = "CREATE TABLE IF NOT EXISTS ledger_meta (key TEXT PRIMARY KEY, value INTEGER NOT NULL);"

PATH_INDEXES = [
    "CREATE INDEX IF NOT EXISTS assets_relative_path ON assets (relative_path);",
    "CREATE INDEX IF NOT EXISTS assets_paired_path ON assets (paired_path);",
    "CREATE INDEX IF NOT EXISTS assets_edited_path ON assets (edited_path);",
    "CREATE INDEX IF NOT EXISTS assets_alternate_path ON assets (alternate_path);",
    "CREATE INDEX IF NOT EXISTS assets_edited_paired_path ON assets (edited_paired_path);",
]

DAY = "2019/2019-06/2019-06-24/"

# (id, filename, creation_date, relative_path, bytes, status, error, synced_at) plus, for the
# formats that have them, the later columns.
ROWS = [
    dict(id="L1/001", filename="IMG_6789.HEIC", creation_date=1561410085.0,
         relative_path=DAY + "20190624_210125_IMG_6789.HEIC", bytes=5_000_000, status="done",
         error=None, synced_at=1700000000.0, width=4032, height=3024, kind="photo", is_live=1,
         paired_path=DAY + "20190624_210125_IMG_6789.MOV",
         edited_path=DAY + "20190624_210125_IMG_6789_edited.HEIC",
         alternate_path=DAY + "20190624_210125_IMG_6789.DNG", is_hidden=0, is_favorite=1,
         latitude=48.8584, longitude=2.2945, albums='["Trips\\/2019"]',
         edited_paired_path=DAY + "20190624_210125_IMG_6789_edited.MOV"),
    dict(id="L1/002", filename="IMG_7000.jpg", creation_date=1561410100.0,
         relative_path=DAY + "20190624_210140_IMG_7000.jpg", bytes=2048, status="done",
         error=None, synced_at=1700000001.0, width=640, height=480, kind="photo", is_live=0,
         paired_path=None, edited_path=None, alternate_path=None, is_hidden=0, is_favorite=0,
         latitude=None, longitude=None, albums=None, edited_paired_path=None),
    dict(id="L1/003", filename="IMG_7001.MOV", creation_date=None, relative_path="", bytes=0,
         status="failed", error="The disk was full.", synced_at=1700000002.0, width=0, height=0,
         kind="video", is_live=0, paired_path=None, edited_path=None, alternate_path=None,
         is_hidden=0, is_favorite=0, latitude=None, longitude=None, albums=None,
         edited_paired_path=None),
]

EIGHT = ["id", "filename", "creation_date", "relative_path", "bytes", "status", "error",
         "synced_at"]


def write(name, statements, columns):
    path = os.path.join(HERE, name)
    for suffix in ("", "-wal", "-shm"):
        if os.path.exists(path + suffix):
            os.remove(path + suffix)
    db = sqlite3.connect(path, isolation_level=None)
    db.execute("PRAGMA journal_mode=WAL;")
    db.execute("PRAGMA synchronous=NORMAL;")
    for statement in statements:
        db.execute(statement)
    for row in ROWS:
        db.execute("INSERT INTO assets (%s) VALUES (%s)" % (", ".join(columns),
                                                           ", ".join("?" * len(columns))),
                   [row[c] for c in columns])
    db.execute("INSERT INTO ledger_meta VALUES ('completed_total', 3), "
               "('last_synced_at', 1700000002);")
    db.close()


def main():
    full = list(ROWS[0].keys())
    # The first format: eight columns.
    write("ledger-v0-eight-columns.sqlite", [EIGHT_COLUMNS, META], EIGHT)
    # All twenty-one columns, before the collision test had indexes.
    write("ledger-v0-all-columns.sqlite", [ALL_COLUMNS, META], full)
    # All columns with one plain index per path column (the format before numbered versions).
    write("ledger-v0-path-indexes.sqlite", [ALL_COLUMNS, META] + PATH_INDEXES, full)


if __name__ == "__main__":
    main()
