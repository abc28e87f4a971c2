#!/usr/bin/env bash
# Installs the Debian package into a clean Debian 12 root and runs what was installed from
# /usr/bin: harbory-cli --version, a small sync and the desktop application offscreen.
#
# usage: package-test.sh BUILD_DIR LIBGEN CLIPS_DIR
# Exit status 77 (skipped) when no clean root can be made here: not root, no debootstrap, no
# network to deb.debian.org, or no overlay mounts.
#
# The clean root (debootstrap --variant=minbase, plus the package's dependencies) is kept under
# $HARBORY_TEST_ROOT_CACHE (default /var/cache/harbory) and reused; each run works in an overlay
# on top of it, so the kept root stays clean.
set -euo pipefail

build=$(realpath "$1")
libgen=$(realpath "$2")
clips=$(realpath "$3")
cache=${HARBORY_TEST_ROOT_CACHE:-/var/cache/harbory}
root=$cache/debian12-root
mirror=http://deb.debian.org/debian

skip() {
    echo "SKIPPED: $*"
    exit 77
}
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

[ "$(id -u)" -eq 0 ] || skip "making a Debian root needs root"
command -v debootstrap >/dev/null || skip "debootstrap is not installed (./run setup installs it)"
command -v cpack >/dev/null || skip "cpack is not installed"

work=$(mktemp -d /tmp/harbory-package-test.XXXXXX)
mounted=()
cleanup() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount -l "${mounted[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

echo "== making the package"
cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack could not make the package"; }
deb=$(find "$work/package" -maxdepth 1 -name 'harbory_*.deb' | head -n 1)
[ -n "$deb" ] || fail "cpack made no .deb"
dpkg-deb --info "$deb" | sed -n 's/^ \(Package\|Version\|Depends\):/  \1:/p'

# Other checkouts may run this test at the same time; one of them at a time uses the kept root.
mkdir -p "$cache"
exec 9>"$cache/lock"
flock 9

if [ ! -f "$root/.harbory-ready" ]; then
    echo "== making a clean Debian 12 root in $root (once)"
    rm -rf "$root"
    if ! debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1; then
        tail -n 5 "$work/debootstrap.log"
        rm -rf "$root"
        skip "debootstrap could not make a Debian 12 root from $mirror"
    fi
    touch "$root/.harbory-ready"
fi

in_root() {
    chroot "$1" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "${@:2}"
}

# The package's dependencies go into the kept root whenever they change, so a run normally
# installs the package without downloading anything.
depends=$(dpkg-deb -f "$deb" Depends)
if [ "$(cat "$root/.harbory-depends" 2>/dev/null)" != "$depends" ]; then
    echo "== installing the package's dependencies into the kept root"
    names=$(echo "$depends" | tr ',' '\n' | sed 's/|.*//; s/(.*)//; s/ //g' | grep -v '^$')
    mount -t proc proc "$root/proc"
    mounted+=("$root/proc")
    if ! { in_root "$root" apt-get update -qq &&
        # shellcheck disable=SC2086
        in_root "$root" apt-get install -y -qq --no-install-recommends $names; } \
        >"$work/dependencies.log" 2>&1; then
        tail -n 20 "$work/dependencies.log"
        skip "the package's dependencies could not be installed from $mirror"
    fi
    in_root "$root" apt-get clean
    umount "$root/proc"
    unset 'mounted[-1]'
    echo "$depends" >"$root/.harbory-depends"
fi

mkdir -p "$work/upper" "$work/overlay-work" "$work/merged"
mount -t overlay overlay \
    -o "lowerdir=$root,upperdir=$work/upper,workdir=$work/overlay-work" "$work/merged" ||
    skip "overlay mounts are not available here"
mounted+=("$work/merged")
merged=$work/merged
mount -t proc proc "$merged/proc"
mounted+=("$merged/proc")
mount --bind /dev "$merged/dev"
mounted+=("$merged/dev")

echo "== installing the package"
cp "$deb" "$merged/tmp/harbory.deb"
if ! in_root "$merged" dpkg -i /tmp/harbory.deb >"$work/install.log" 2>&1; then
    in_root "$merged" apt-get install -y -qq -f --no-install-recommends >>"$work/install.log" 2>&1 ||
        { cat "$work/install.log"; fail "the package did not install"; }
fi

for file in /usr/bin/harbory /usr/bin/harbory-cli \
    /usr/share/applications/harbory.desktop \
    /usr/share/metainfo/org.harbory.Harbory.metainfo.xml \
    /usr/share/icons/hicolor/scalable/apps/harbory.svg \
    /usr/share/icons/hicolor/symbolic/apps/harbory-symbolic.svg \
    /usr/share/man/man1/harbory.1.gz /usr/share/man/man1/harbory-cli.1.gz \
    /usr/share/bash-completion/completions/harbory-cli \
    /usr/lib/systemd/user/harbory-sync.service /usr/lib/systemd/user/harbory-sync.timer; do
    [ -e "$merged$file" ] || fail "the package did not install $file"
done
if grep -l -r "$build" "$merged/usr/bin/harbory" "$merged/usr/bin/harbory-cli" "$merged/usr/share/metainfo" \
    >"$work/build-paths" 2>/dev/null && [ -s "$work/build-paths" ]; then
    cat "$work/build-paths"
    fail "installed files refer to the build folder"
fi

echo "== harbory-cli --version"
version=$(in_root "$merged" /usr/bin/harbory-cli --version)
echo "  $version"
[[ $version == "harbory-cli "[0-9]* ]] || fail "unexpected version line: $version"

echo "== a small sync"
"$libgen" --format folder --assets 8 --photo-size small --clips "$clips" \
    --out "$merged/tmp/library" --quiet >/dev/null
mkdir -p "$merged/tmp/archive"
in_root "$merged" /usr/bin/harbory-cli sync --library /tmp/library --destination /tmp/archive \
    >"$work/sync.log" 2>&1 || { cat "$work/sync.log"; fail "the sync failed"; }
tail -n 1 "$work/sync.log" | sed 's/^/  /'
grep -q '^Sync complete: [1-9][0-9]* downloaded' "$work/sync.log" || fail "nothing was copied"
[ -f "$merged/tmp/archive/.harbory-ledger.sqlite" ] || fail "the archive has no ledger"
in_root "$merged" /usr/bin/harbory-cli verify --quiet --destination /tmp/archive \
    >"$work/verify.log" 2>&1 || { cat "$work/verify.log"; fail "the archive did not verify"; }

echo "== the desktop application, offscreen"
in_root "$merged" /usr/bin/env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/tmp \
    /usr/bin/harbory --self-test >"$work/app.log" 2>&1 ||
    { cat "$work/app.log"; fail "the desktop application did not load its window"; }
echo "passed"
