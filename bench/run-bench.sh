#!/usr/bin/env bash
# Whole-run benchmarks of the built programs against the plain tools, then the micro benchmarks.
# Writes bench/RESULTS.md. Usage: bench/run-bench.sh BUILD_DIR
# Sizes can be changed through the environment: BENCH_ASSETS (first-sync library, default 3000),
# BENCH_FOLDER_ASSETS (folder library's first sync, default 1000), BENCH_SCAN_SIZES (default
# "10000 100000"; add 1000000 for the million-asset listing, scans and no-op sync with their peak
# memory, generated on demand), BENCH_ROUNDS (default 3); the tables go to BENCH_RESULTS (default bench/RESULTS.md).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

BUILD=${1:-build}
CLI=$BUILD/cli/harbory-cli
LIBGEN=$BUILD/tools/libgen/harbory-libgen
SCAN=$BUILD/bench/harbory-scan-bench
MICRO=$BUILD/bench/harbory-micro-bench
ASSETS=${BENCH_ASSETS:-3000}
FOLDER_ASSETS=${BENCH_FOLDER_ASSETS:-1000}
SCAN_SIZES=${BENCH_SCAN_SIZES:-10000 100000}
ROUNDS=${BENCH_ROUNDS:-3}
WORK=$BUILD/bench-work
RESULTS=${BENCH_RESULTS:-bench/RESULTS.md}
export TZ=UTC0
export XDG_DATA_HOME=$WORK/xdg-data XDG_STATE_HOME=$WORK/xdg-state

log() { printf '==> %s\n' "$*" >&2; }
now() { date +%s.%N; }
# elapsed START → seconds with 3 decimals
elapsed() { awk -v s="$1" -v e="$(now)" 'BEGIN { printf "%.3f", e - s }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# read_counters CMD...: runs CMD (output discarded) and prints "rchar read_bytes" of it and its
# children: a process's /proc/PID/io adds in the counters of the children it has reaped, so the
# shell reads its own once CMD has ended. rchar is every byte that passed through read(), from
# the page cache or not; read_bytes what came from the disk.
read_counters() {
    sh -c '"$@" >/dev/null || exit; awk "/^rchar:/ { r = \$2 } /^read_bytes:/ { b = \$2 } END { print r, b }" /proc/$$/io' \
        sh "$@"
}

rm -rf "$WORK"
mkdir -p "$WORK"

# --- first sync vs cp -r and rsync -a, with and without making the copy durable, alternating --
log "generating a catalog library of $ASSETS assets"
LIB=$WORK/library
"$LIBGEN" --assets "$ASSETS" --photo-size small=70,medium=30 --seed 3 \
    --clips tools/libgen/clips --quiet --out "$LIB" >/dev/null
CATALOG=$LIB/library.json
LIB_BYTES=$(du -sb "$LIB/blobs" | cut -f1)
LIB_FILES=$(find "$LIB/blobs" -type f | wc -l)

declare -a T_H T_CP T_RS T_RF T_HS T_CPS T_RSS T_RFS
for round in $(seq 1 "$ROUNDS"); do
    for tool in harbory cp rsync rsyncfsync; do
        dst=$WORK/dst-$tool
        rm -rf "$dst" "$XDG_DATA_HOME"
        mkdir -p "$dst"
        sync
        start=$(now)
        case $tool in
        harbory) "$CLI" sync --library "$CATALOG" --destination "$dst" >/dev/null ;;
        cp) cp -r "$LIB/blobs" "$dst/" ;;
        rsync) rsync -a "$LIB/blobs/" "$dst/" ;;
        rsyncfsync) rsync -a --fsync "$LIB/blobs/" "$dst/" ;;
        esac
        t=$(elapsed "$start")
        sync
        ts=$(elapsed "$start")
        log "round $round $tool ${t}s (${ts}s with sync)"
        case $tool in
        harbory) T_H+=("$t"); T_HS+=("$ts") ;;
        cp) T_CP+=("$t"); T_CPS+=("$ts") ;;
        rsync) T_RS+=("$t"); T_RSS+=("$ts") ;;
        rsyncfsync) T_RF+=("$t"); T_RFS+=("$ts") ;;
        esac
    done
done
H=$(printf '%s\n' "${T_H[@]}" | median)
CP=$(printf '%s\n' "${T_CP[@]}" | median)
RS=$(printf '%s\n' "${T_RS[@]}" | median)
HS=$(printf '%s\n' "${T_HS[@]}" | median)
CPS=$(printf '%s\n' "${T_CPS[@]}" | median)
RSS=$(printf '%s\n' "${T_RSS[@]}" | median)
RF=$(printf '%s\n' "${T_RF[@]}" | median)
RFS=$(printf '%s\n' "${T_RFS[@]}" | median)

# --- no-op sync vs rsync with nothing to do -------------------------------------------------
# peak_rss_kb CMD...: runs CMD (output discarded) and prints its peak resident memory in KiB,
# the largest of the children the helper has waited for.
peak_rss_kb() {
    python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, check=True)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$@"
}
declare -a N_H N_RS
for round in $(seq 1 "$ROUNDS"); do
    start=$(now)
    "$CLI" sync --library "$CATALOG" --destination "$WORK/dst-harbory" >/dev/null
    N_H+=("$(elapsed "$start")")
    start=$(now)
    rsync -a "$LIB/blobs/" "$WORK/dst-rsync/"
    N_RS+=("$(elapsed "$start")")
done
NH=$(printf '%s\n' "${N_H[@]}" | median)
# Once more, untimed, for its peak memory.
NRSS=$(peak_rss_kb "$CLI" sync --library "$CATALOG" --destination "$WORK/dst-harbory")
NRS=$(printf '%s\n' "${N_RS[@]}" | median)
rm -rf "$WORK"/dst-*

# --- resume of a half-done archive ----------------------------------------------------------
# Each tool first archives the first half of the library (Harbory from a catalog of those
# assets, rsync from their files), untimed; then the whole library is synced, timed.
HALF=$LIB/half.json
HALF_FILES=$WORK/half-files.txt
python3 - "$CATALOG" "$HALF" "$HALF_FILES" <<'PY'
import json, sys
catalog = json.load(open(sys.argv[1]))
catalog["assets"] = catalog["assets"][: len(catalog["assets"]) // 2]
kept = {asset["id"] for asset in catalog["assets"]}
for album in catalog.get("albums", []):
    album["assets"] = [i for i in album.get("assets", []) if i in kept]
json.dump(catalog, open(sys.argv[2], "w"))
with open(sys.argv[3], "w") as files:
    for asset in catalog["assets"]:
        for resource in asset["resources"]:
            files.write(resource["file"].removeprefix("blobs/") + "\n")
PY
declare -a R_H R_RS
for round in $(seq 1 "$ROUNDS"); do
    rm -rf "$WORK"/dst-* "$XDG_DATA_HOME"
    mkdir -p "$WORK/dst-harbory" "$WORK/dst-rsync"
    "$CLI" sync --library "$HALF" --destination "$WORK/dst-harbory" >/dev/null
    rsync -a --files-from="$HALF_FILES" "$LIB/blobs/" "$WORK/dst-rsync/"
    sync
    start=$(now)
    "$CLI" sync --library "$CATALOG" --destination "$WORK/dst-harbory" >/dev/null
    R_H+=("$(elapsed "$start")")
    start=$(now)
    rsync -a "$LIB/blobs/" "$WORK/dst-rsync/"
    R_RS+=("$(elapsed "$start")")
    log "round $round resume: harbory ${R_H[-1]}s, rsync ${R_RS[-1]}s"
done
RH=$(printf '%s\n' "${R_H[@]}" | median)
RRS=$(printf '%s\n' "${R_RS[@]}" | median)
rm -rf "$WORK"/dst-*

# --- folder library, first sync: how often each byte of the library is read ----------------
# folder_first_sync LABEL LIBGEN-ARGS...: generates a folder library, syncs it into an empty
# archive with the process's read counters, then copies it with cp -r + sync; appends a table row
# to FOLDER_ROWS. A new file is read whole once, by its copy; files of a size another file shares
# are read at listing too, to tell whether they are one photo (the generator's "Albums" folder
# holds byte-identical copies, as a folder of album exports does).
FOLDER_ROWS=""
folder_first_sync() {
    local label=$1 lib location bytes files rchar readBytes time cps
    shift
    lib=$WORK/folder-library
    log "generating a folder library: $label"
    location=$("$LIBGEN" --format folder "$@" --quiet --out "$lib")
    if [ "${FOLDER_WITHOUT_ALBUMS:-0}" = 1 ]; then
        rm -rf "$lib/Albums"
    fi
    bytes=$(du -sb "$lib" | cut -f1)
    files=$(find "$lib" -type f | wc -l)
    rm -rf "$WORK/dst-folder" "$XDG_DATA_HOME"
    mkdir -p "$WORK/dst-folder"
    sync
    start=$(now)
    read -r rchar readBytes < <(read_counters "$CLI" sync --library "$location" \
        --destination "$WORK/dst-folder")
    time=$(elapsed "$start")
    if [ -z "${rchar:-}" ]; then
        log "the folder library's first sync failed"
        exit 1
    fi
    log "folder first sync ($label) ${time}s, rchar $rchar, read_bytes $readBytes of $bytes"
    rm -rf "$WORK/dst-folder"
    mkdir -p "$WORK/dst-folder"
    sync
    start=$(now)
    cp -r "$lib/." "$WORK/dst-folder/"
    sync
    cps=$(elapsed "$start")
    rm -rf "$WORK/dst-folder" "$lib"
    FOLDER_ROWS+="| $label, $files files, $(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1e6 }') MB | $time | $cps | $(ratio "$time" "$cps") | $(awk -v b="$rchar" 'BEGIN { printf "%.1f", b / 1e6 }') | $(awk -v b="$readBytes" 'BEGIN { printf "%.1f", b / 1e6 }') | $(ratio "$rchar" "$bytes") |
"
}
folder_first_sync "$FOLDER_ASSETS assets, mixed" --assets "$FOLDER_ASSETS" \
    --photo-size small=70,medium=30 --seed 3 --clips tools/libgen/clips
folder_first_sync "300 large photos" --assets 300 --photo-size large --mix photos=100 --seed 4
FOLDER_WITHOUT_ALBUMS=1 folder_first_sync "300 large photos, no album copies" --assets 300 \
    --photo-size large --mix photos=100 --seed 4

# --- scans and listings ---------------------------------------------------------------------
# scan_row KIND SIZE: generates the library, then times each operation in its own process.
SCAN_ROWS=""
scan_row() {
    local kind=$1 size=$2 location out
    out=$WORK/scan-$kind-$size
    log "generating a $kind library of $size small assets"
    location=$("$LIBGEN" --format "$kind" --assets "$size" --photo-size small --seed 5 \
        --clips tools/libgen/clips --quiet --out "$out")
    rm -rf "$XDG_DATA_HOME"
    local cache=$WORK/size-cache-$kind-$size.sqlite
    rm -f "$cache"
    local first second full1 full2 signature remaining
    first=$("$SCAN" list "$location")
    second=$("$SCAN" list "$location")
    full1=$("$SCAN" full "$location" "$cache")
    full2=$("$SCAN" full "$location" "$cache")
    signature=$("$SCAN" signature "$location")
    remaining=$("$SCAN" remaining "$location" "$cache")
    # A catalog's no-op sync against an archive that holds every asset (made untimed, of sparse
    # files); a folder's identifiers are settled only by copying, so it has no such archive.
    local noop="—"
    if [ "$kind" = catalog ]; then
        local archive=$WORK/noop-archive
        rm -rf "$archive"
        "$SCAN" archive "$location" "$archive" >/dev/null
        noop=$(python3 -c 'import resource, subprocess, sys, time
start = time.monotonic()
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, check=True)
print(f"{time.monotonic() - start:.3f} / {resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss}")' \
            "$CLI" sync --library "$location" --destination "$archive")
        rm -rf "$archive"
    fi
    field() { sed -n "s/.*$2=\([^ ]*\).*/\1/p" <<<"$1"; }
    total() { awk -v a="$(field "$1" open_s)" -v b="$(field "$1" op_s)" 'BEGIN { printf "%.3f", a + b }'; }
    SCAN_ROWS+="| $kind | $size | $(total "$first") / $(field "$first" maxrss_kb) | $(total "$second") / $(field "$second" maxrss_kb) | $(total "$full1") / $(field "$full1" maxrss_kb) | $(total "$full2") / $(field "$full2" maxrss_kb) | $(total "$signature") / $(field "$signature" maxrss_kb) | $(total "$remaining") / $(field "$remaining" maxrss_kb) | $noop |"$'\n'
    rm -rf "$out"
}
for size in $SCAN_SIZES; do
    scan_row catalog "$size"
    scan_row folder "$size"
done

# --- micro benchmarks -----------------------------------------------------------------------
log "micro benchmarks"
MICRO_JSON=$WORK/micro.json
MICRO_TABLE=$("$MICRO" --benchmark_min_time=0.2 --benchmark_format=console \
    --benchmark_out="$MICRO_JSON" --benchmark_out_format=json 2>/dev/null |
    awk '/^[a-zA-Z]/ && $2 ~ /^[0-9.]+$/ { printf "| %s | %s %s | %s %s |\n", $1, $2, $3, $4, $5 }')
# What the content digests add to the first sync above: its files' bytes digested as written at
# the measured rate, and each asset's row recorded with its files' digests instead of without. An
# estimate from CPU times, since the run cannot be made without digests.
DIGEST_COST=$(python3 - "$MICRO_JSON" "$LIB_BYTES" "$ASSETS" "$H" <<'PY'
import json, sys
runs = {b["name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
library_bytes, assets, harbory = int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
rate = runs["digestOfWrittenFile/4000000"]["bytes_per_second"]
recording = (runs["markDoneWithDigests"]["cpu_time"] - runs["markDone"]["cpu_time"]) * 1e-9
seconds = library_bytes / rate + assets * max(recording, 0.0)
print(f"{seconds:.3f} ({100 * seconds / harbory:.1f} % of the run; digests at {rate / 1e9:.1f} GB/s)")
PY
)
rm -rf "$WORK"

MB=$(awk -v b="$LIB_BYTES" 'BEGIN { printf "%.1f", b / 1e6 }')
mbps() { awk -v b="$LIB_BYTES" -v t="$1" 'BEGIN { if (t > 0) printf "%.1f", b / 1e6 / t; else print "n/a" }'; }
cat >"$RESULTS" <<EOF
# Benchmark results

Made by \`./run bench\` (bench/run-bench.sh). Wall times are medians of $ROUNDS alternating rounds in
one session; all copies go from the same source folder into an empty folder on the same disk,
so the source is in the page cache for every tool alike.

- Machine: $(uname -srm), $(nproc) CPUs ($(awk -F: '/model name/ { print $2; exit }' /proc/cpuinfo | sed 's/^ *//')), $(free -g | awk '/Mem:/ { print $2 }') GB RAM
- Disk: $(df -h "$BUILD" | awk 'NR == 2 { print $1 " (" $2 ")" }'), filesystem $(stat -f -c %T "$BUILD")
- Date: $(date -u '+%Y-%m-%d %H:%M UTC')
- Versions: harbory $(git describe --always --dirty 2>/dev/null || echo unknown), $(cp --version | head -1), $(rsync --version | head -1 | awk '{ print $1, $2, $3 }'), $(g++ --version | head -1), SQLite $(pkg-config --modversion sqlite3)

## First sync: $ASSETS assets, $LIB_FILES files, $MB MB

"cp -r + \`sync\`" is cp followed by one \`sync\` of everything; \`rsync -a --fsync\` flushes each
file as it is written. Harbory's time is until its last file is durable and recorded.

| | Harbory | cp -r | cp -r + \`sync\` | rsync -a | rsync -a --fsync |
|---|---|---|---|---|---|
| wall time (s) | $H | $CP | $CPS | $RS | $RF |
| wall time with a final \`sync\` (s) | $HS | $CPS | $CPS | $RSS | $RFS |
| ratio Harbory / tool | | $(ratio "$H" "$CP") | $(ratio "$H" "$CPS") | $(ratio "$H" "$RS") | $(ratio "$H" "$RF") |
| ratio with \`sync\` | | $(ratio "$HS" "$CPS") | $(ratio "$HS" "$CPS") | $(ratio "$HS" "$RSS") | $(ratio "$HS" "$RFS") |
| assets/s | $(awk -v n="$ASSETS" -v t="$H" 'BEGIN { printf "%.0f", n / t }') | | | | |
| MB/s | $(mbps "$H") | $(mbps "$CP") | $(mbps "$CPS") | $(mbps "$RS") | $(mbps "$RF") |
| of which content digests, estimated (s) | $DIGEST_COST | | | | |

Harbory does more than the plain tools: it writes each file under a temporary name, checks the
copy (image header or movie check), sets its dates and records it with its content digest in
the ledger; the digest is computed from the bytes as they are written, not read back. The digests' share is estimated from the micro
benchmarks' CPU times (digestOfWrittenFile's rate over the library's bytes, plus
markDoneWithDigests − markDone per asset).

## Folder library, first sync

Bytes the sync process read (its \`/proc/PID/io\` at its end), against the library's size. rchar
counts every byte passed through read(), from the page cache or not (the checks of the written
copies included); read_bytes only what came from the disk (the library was just written, so most
of it is cached). Reads through a memory map are not counted. A new file is read whole once, by
its copy; a file whose size another file shares is also read at listing, to tell whether the two
are one photo: the generator's album folders hold byte-identical copies, and its 64×48 photos
share sizes.

| library | Harbory (s) | cp -r + \`sync\` (s) | ratio | rchar (MB) | read_bytes (MB) | rchar / library size |
|---|---|---|---|---|---|---|
$FOLDER_ROWS
## No-op sync (everything already archived)

| Harbory | rsync -a | ratio | Harbory's peak resident memory (KiB) |
|---|---|---|---|
| $NH s | $NRS s | $(ratio "$NH" "$NRS") | $NRSS |

## Resume of a half-done archive (the first half already archived)

| Harbory | rsync -a | ratio |
|---|---|---|
| $RH s | $RRS s | $(ratio "$RH" "$RRS") |

## Library listing and scans (small photos; time in s / peak resident memory in KiB)

Each figure is its own process (open + operation). "list" opens the library and lists every
asset with its resources (for a folder library the first listing reads the files and fills the
index, the second uses the index). "full" is the preflight's full scan with an empty, then a
filled size cache; "signature" is the change test of a cached scan; "remaining" is the
remaining-work estimate (done-on-disk test + estimate) against an archive holding every second
asset, with the warm size cache. "no-op sync" is a whole sync of the CLI against an archive
holding every asset (a catalog only).

| library | assets | list (first) | list (second) | full scan (cold size cache) | full scan (warm) | signature (cached scan) | remaining | no-op sync |
|---|---|---|---|---|---|---|---|---|
${SCAN_ROWS}
## Micro benchmarks (Google Benchmark; ledger of 100 000 rows)

| benchmark | time | CPU |
|---|---|---|
${MICRO_TABLE}
EOF
log "wrote $RESULTS (add notes on the figures by hand)"
cat "$RESULTS"
