#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what an installation holds: every file in
# its standard place, the software-centre description, the manual pages, bash completion and
# the daily sync's user units (systemd-analyze verify, where systemd is installed).
#
# usage: install-test.sh BUILD_DIR
set -euo pipefail

build=$(realpath "$1")
work=$(mktemp -d /tmp/harbory-install-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "cmake --install failed"; }

echo "== installed files"
for file in bin/harbory bin/harbory-cli \
    share/applications/harbory.desktop \
    share/metainfo/org.harbory.Harbory.metainfo.xml \
    share/icons/hicolor/scalable/apps/harbory.svg \
    share/icons/hicolor/symbolic/apps/harbory-symbolic.svg \
    share/man/man1/harbory.1.gz share/man/man1/harbory-cli.1.gz \
    share/bash-completion/completions/harbory-cli \
    lib/systemd/user/harbory-sync.service lib/systemd/user/harbory-sync.timer; do
    [ -e "$prefix/$file" ] || fail "$file is not installed"
done
"$prefix/bin/harbory-cli" --version | grep -qx "harbory-cli [0-9].*" || fail "harbory-cli --version"
# Both answer without a display.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/harbory" --version |
    grep -qx "harbory [0-9].*" || fail "harbory --version"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/harbory" --help |
    grep -q "Exit status: 0" || fail "harbory --help names no exit status"

echo "== the application icon at the hicolor sizes"
for size in 16 24 32 48 64 128 256 512; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/harbory.png
    [ -f "$png" ] || fail "no ${size}x${size} application icon"
    # The PNG header: signature, then the IHDR chunk's width and height (big-endian).
    header=$(od -An -tx1 -N24 "$png" | tr -d ' \n')
    [ "${header:0:16}" = 89504e470d0a1a0a ] || fail "${size}x${size}/apps/harbory.png is not a PNG"
    [ $((16#${header:32:8})) -eq "$size" ] && [ $((16#${header:40:8})) -eq "$size" ] ||
        fail "${size}x${size}/apps/harbory.png is $((16#${header:32:8}))x$((16#${header:40:8}))"
done
# Drawn, not blank: an empty transparent 512x512 PNG compresses to a few hundred bytes.
[ "$(stat -c %s "$prefix/share/icons/hicolor/512x512/apps/harbory.png")" -gt 2000 ] ||
    fail "the 512x512 application icon is blank"

echo "== the software-centre description"
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$prefix/share/metainfo/org.harbory.Harbory.metainfo.xml" ||
        fail "appstreamcli validate"
    grep -q '<release version="'"$("$prefix/bin/harbory-cli" --version | cut -d' ' -f2)"'"' \
        "$prefix/share/metainfo/org.harbory.Harbory.metainfo.xml" ||
        fail "the metainfo's release is not the program's version"
else
    echo "  appstreamcli is not installed; not validated"
fi
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix/share/applications/harbory.desktop" || fail "desktop file"
fi

echo "== manual pages"
if command -v man >/dev/null && command -v groff >/dev/null; then
    for page in harbory harbory-cli; do
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1.gz" \
            2>&1 >"$work/$page.txt") || fail "$page.1 does not render"
        [ -z "$warnings" ] || fail "$page.1: $warnings"
        grep -q "EXIT STATUS" "$work/$page.txt" || fail "$page.1 names no exit status"
    done
    # Every option harbory-cli's help offers is in its manual page.
    for command in sync preflight report reset verify; do
        for option in $("$prefix/bin/harbory-cli" "$command" --help | grep -o -- '--[a-z-]*' | sort -u); do
            grep -q -- "$option" "$work/harbory-cli.txt" ||
                fail "harbory-cli.1 does not mention $command's $option"
        done
    done
else
    echo "  man or groff is not installed; pages not rendered"
fi

echo "== bash completion"
if [ -f /usr/share/bash-completion/bash_completion ]; then
    complete_words() {
        bash -c 'source /usr/share/bash-completion/bash_completion
            source "$1"; shift
            COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
            COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
            _harbory_cli harbory-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
            printf "%s\n" "${COMPREPLY[@]}"' _ \
            "$prefix/share/bash-completion/completions/harbory-cli" "$@" | sort | tr '\n' ' '
    }
    while IFS='|' read -r words expected; do
        # shellcheck disable=SC2086
        got=$(complete_words $words '')
        [ "$got" = "$expected" ] || fail "completing '$words': '$got', expected '$expected'"
    done <<'CASES'
harbory-cli|--help --version help preflight report reset sync verify watch 
harbory-cli sync --policy|both edited originals 
harbory-cli help|preflight report reset sync verify watch 
harbory-cli reset|--destination --help --quiet --verbose --version 
CASES
    got=$(complete_words harbory-cli verify --re)
    [ "$got" = "--record-missing " ] || fail "completing 'verify --re': '$got'"
else
    bash -n "$prefix/share/bash-completion/completions/harbory-cli" || fail "completion syntax"
    echo "  bash-completion is not installed; syntax checked only"
fi

echo "== the daily sync's user units"
service=$prefix/lib/systemd/user/harbory-sync.service
grep -qx "ExecStart=$prefix/bin/harbory-cli sync --unattended --quiet" "$service" ||
    fail "the service does not run the installed harbory-cli: $(grep ExecStart "$service")"
grep -q '^WantedBy=timers.target' "$prefix/lib/systemd/user/harbory-sync.timer" ||
    fail "the timer cannot be enabled"
if command -v systemd-analyze >/dev/null; then
    mkdir -m 700 "$work/runtime"
    output=$(XDG_RUNTIME_DIR=$work/runtime systemd-analyze verify --user --man=no "$service" \
        "$prefix/lib/systemd/user/harbory-sync.timer" 2>&1) || fail "systemd-analyze: $output"
    [ -z "$output" ] || fail "systemd-analyze: $output"
else
    echo "  systemd-analyze is not installed; units not verified"
fi
echo "passed"
