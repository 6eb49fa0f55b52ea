#!/usr/bin/env bash
# The Windows program and its installer under Wine, end to end, against the real test server on
# the Linux side (tools/test_server, on 127.0.0.1). Each part runs in a Wine prefix of its own,
# whose wineserver is ended with `wineserver -k` for that prefix at the end.
#
#   download   `ovelin-store.exe download` through the real KwuAria2c.exe it carries: the 64-bit
#              program takes x64SoftUrl (SoftUrl answers 404) and falls back to SoftUrl where an
#              entry has no x64SoftUrl; the SHA256 of the catalogue is checked (a wrong one fails);
#              the program killed mid-download keeps the partial and its control file, and the
#              same command continues it with a Range request.
#   stop       a download in the window stopped by its close button and "是" to the question
#              (aria2 ended through its JSON-RPC interface, keeping its control file; its
#              interface's token on no command line), then
#              continued by the command line with a Range request (Wine does not hand a SIGINT to
#              a window program as the console's Ctrl+C, so the window shows the stop)
#   window     the window on Xvfb with the catalogue shown (screenshot: docs/windows.png when
#              OVELIN_WIN_SCREENSHOT=1, else in the run's folder), closed with its close button
#   installer  the NSIS installer installs silently (/S) for all users, the installed program
#              starts (its window appears), the uninstaller (/S) removes it and its shortcut
#
#   test-program.sh [download] [window] [stop] [installer]     (default: all four)
# Needs scripts/windows/build.sh and package.sh first, and the Linux build's test server
# ($OVELIN_BUILD_DIR, default build/; built here when missing).
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build_win=${OVELIN_WIN_PROGRAM_DIR:-$root/build-win-program}
build_linux=${OVELIN_BUILD_DIR:-$root/build}
deploy=$build_win/deploy/ovelin-store
kit=${OVELIN_WIN_KIT_DIR:-$HOME/.cache/ovelin-win-kit}
loader=${OVELIN_WINE_LOADER:-/usr/lib/wine/wine64}
[ -x "$loader" ] || loader=$(command -v wine64 || command -v wine)
server=${OVELIN_WINESERVER:-/usr/lib/wine/wineserver64}
[ -x "$server" ] || server=$(command -v wineserver)
parts=("$@")
[ ${#parts[@]} -gt 0 ] || parts=(download window stop installer)

[ -f "$deploy/ovelin-store.exe" ] || { echo "test-program: no $deploy/ovelin-store.exe (scripts/windows/build.sh)" >&2; exit 2; }
if [ ! -x "$build_linux/tools/ovelin-test-server" ]; then
    cmake --build "$build_linux" --target ovelin-test-server >/dev/null || exit 2
fi

run=$(mktemp -d "${TMPDIR:-/tmp}/ovelin-wine-e2e.XXXXXXXX")
templates=${OVELIN_WINE_TEMPLATES:-$HOME/.cache/ovelin-wine-templates}
"$root/scripts/windows/wine-template.sh" "$templates" >/dev/null 2>&1 || true
failures=0
prefixes=()
pids=()
cleanup() {
    local p
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    for p in "${prefixes[@]}"; do
        WINEPREFIX=$p "$server" -k 2>/dev/null
        WINEPREFIX=$p "$server" -w 2>/dev/null
    done
    [ "${OVELIN_WINE_KEEP:-0}" = 1 ] && echo "test-program: kept $run" >&2 || rm -rf "$run"
}
trap cleanup EXIT

check() {  # check DESCRIPTION COMMAND...
    local what=$1
    shift
    if "$@"; then
        echo "PASS $what"
    else
        echo "FAIL $what"
        failures=$((failures + 1))
    fi
}

# A private prefix (a copy of the template when there is one), with the CJK font Wine needs to
# show Chinese; prints its path.
new_prefix() {
    local prefix=$run/prefix-$1
    mkdir -p "$prefix"
    if [ -f "$templates/win7/system.reg" ]; then
        cp -a "$templates/win7/." "$prefix/"
    fi
    prefixes+=("$prefix")
    (
        export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
        [ -f "$prefix/system.reg" ] || "$loader" wineboot -i </dev/null >/dev/null 2>&1
        mkdir -p "$prefix/drive_c/windows/Fonts"
        cp /usr/share/fonts/truetype/wqy/wqy-microhei.ttc "$prefix/drive_c/windows/Fonts/"
    )
    echo "$prefix"
}

in_prefix() {  # in_prefix PREFIX COMMAND... (Wine's environment for that prefix)
    local prefix=$1
    shift
    WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" "$@"
}

start_server() {  # start_server ROOT GENERATE...; sets $port and $server_log
    local root_dir=$1
    shift
    local args=()
    for g in "$@"; do args+=(--generate "$g"); done
    server_log=$root_dir.log
    mkdir -p "$root_dir"
    "$build_linux/tools/ovelin-test-server" --root "$root_dir" "${args[@]}" --log "$server_log" >"$root_dir.port" &
    pids+=($!)
    for _ in $(seq 1 100); do
        port=$(awk '/^PORT/ {print $2}' "$root_dir.port" 2>/dev/null)
        [ -n "$port" ] && return 0
        sleep 0.1
    done
    echo "test-program: the test server did not start" >&2
    exit 2
}

wait_for() {  # wait_for SECONDS COMMAND...: polls until the command succeeds
    local limit=$1
    shift
    local end=$((SECONDS + limit))
    while [ $SECONDS -lt $end ]; do
        "$@" && return 0
        sleep 0.2
    done
    return 1
}

size_of() { stat -c %s "$1" 2>/dev/null || echo 0; }
text_of() { tr -d '\r' <"$1"; }  # Windows writes text lines ending in CR LF
larger_than() { [ "$(size_of "$1")" -gt "$2" ]; }
winpath() { echo "Z:${1//\//\\}"; }  # a Linux path as the program under Wine sees it

part_download() {
    local prefix srv out rc sums
    prefix=$(new_prefix download)
    srv=$run/srv-download
    start_server "$srv" files/big.bin:24M files/small.bin:1M
    local big small
    big=$(sha256sum "$srv/files/big.bin" | cut -d' ' -f1)
    small=$(sha256sum "$srv/files/small.bin" | cut -d' ' -f1)
    local base=http://127.0.0.1:$port
    catalogue() {  # catalogue QUERY-FOR-BIG
        cat >"$srv/Soft.html" <<CAT
[Config]
state=1
[Type]
1=系统
[Big]
Type=系统
x64SoftUrl=$base/files/big.bin$1
SoftUrl=$base/files/missing.bin?status=404
File=big.bin
SHA256=$big
[Fallback]
Type=系统
SoftUrl=$base/files/small.bin
File=small.bin
SHA256=$small
[Corrupt]
Type=系统
SoftUrl=$base/files/small.bin
File=corrupt.bin
SHA256=0000000000000000000000000000000000000000000000000000000000000000
CAT
    }
    catalogue ""
    out=$run/download-out
    mkdir -p "$out"
    local dir
    dir=$(winpath "$out")
    local exe=$deploy/ovelin-store.exe
    in_prefix "$prefix" "$loader" "$exe" download Fallback --dir "$dir" --catalogue "$base/Soft.html" \
        >"$run/fallback.out" 2>"$run/fallback.err"
    rc=$?
    check "download: SoftUrl taken where there is no x64SoftUrl, checksum verified (exit $rc)" \
        test $rc -eq 0 -a "$(text_of "$run/fallback.out")" = "Fallback 下载完成！"
    check "download: the file is the served one" cmp -s "$out/small.bin" "$srv/files/small.bin"
    check "download: KwuAria2c.exe written to the Windows directory's Temp" \
        cmp -s "$prefix/drive_c/windows/temp/KwuAria2c.exe" "$kit/aria2/aria2c.exe"
    in_prefix "$prefix" "$loader" "$exe" history >"$run/history.out" 2>"$run/history.err"
    rc=$?
    check "download: the history in the user's local application data lists it (exit $rc)" \
        bash -c "test $rc -eq 0 && grep -q 'Fallback' '$run/history.out' && \
                 find '$prefix/drive_c/users' -path '*/AppData/Local/Ovelin Store/history.jsonl' -size +0 | grep -q ."

    in_prefix "$prefix" "$loader" "$exe" download Corrupt --dir "$dir" --catalogue "$base/Soft.html" \
        >"$run/corrupt.out" 2>"$run/corrupt.err"
    rc=$?
    check "download: a wrong SHA256 fails the download (exit $rc)" test $rc -eq 1
    check "download: the failed file is not left" test ! -e "$out/corrupt.bin"

    # The program killed once more than 4 MiB are there (a smaller partial starts afresh).
    # The server names the file (ETag, Last-Modified): only then is a kept partial continued.
    catalogue "?rate=300K&validators=1"
    in_prefix "$prefix" "$loader" "$exe" download Big --dir "$dir" --catalogue "$base/Soft.html" \
        >"$run/stop.out" 2>"$run/stop.err" &
    local wine_pid=$!
    pids+=("$wine_pid")
    wait_for 180 larger_than "$out/big.bin.part" $((5 * 1024 * 1024))  # NAME.part until verified
    wait_for 60 grep -q "正在下载" "$run/stop.err"
    check "download: progress was read from KwuAria2c.exe's readout" grep -q "正在下载" "$run/stop.err"
    local program
    program=$(pgrep -f -n "ovelin-store.exe download Big --dir $(printf '%s' "$dir" | sed 's/[\\]/./g')")
    check "download: the program runs mid-download" test -n "$program"
    [ -n "$program" ] && kill -KILL "$program"
    wait "$wine_pid" 2>/dev/null
    # aria2 was started with --stop-with-process; under Wine it was not seen to end within a minute
    # of the program's death, so the orphan is ended here (by its id) before the next run. Its
    # control file is written every 10 s (--auto-save-interval) all the same.
    local orphan
    orphan=$(pgrep -f "KwuAria2c.exe -o big.bin.part ")
    [ -n "$orphan" ] && kill -KILL $orphan 2>/dev/null
    check "download: the partial and aria2's control file stay" test -f "$out/big.bin.part.aria2" -a -f "$out/big.bin.part"
    check "download: x64SoftUrl was taken, SoftUrl never asked" bash -c "! grep -q missing.bin '$server_log'"

    catalogue "?validators=1"
    local before
    before=$(wc -l <"$server_log")
    in_prefix "$prefix" "$loader" "$exe" download Big --dir "$dir" --catalogue "$base/Soft.html" \
        >"$run/resume.out" 2>"$run/resume.err"
    rc=$?
    check "download: the same command finishes it (exit $rc)" test $rc -eq 0 -a "$(text_of "$run/resume.out")" = "Big 下载完成！"
    check "download: the finished file is the served one" cmp -s "$out/big.bin" "$srv/files/big.bin"
    check "download: it was continued with a Range request from beyond 4 MiB" \
        continued_beyond_4mib "$server_log" "$before" /files/big.bin
    in_prefix "$prefix" "$server" -k
}

# Xvfb on a display of its own; sets $display.
start_display() {
    local fifo
    fifo=$(mktemp -u "$run/display.XXXX")
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    pids+=($!)
    read -r number <"$fifo"
    display=:$number
}

window_of() {  # window_of NAME: the id of a shown window with that title
    DISPLAY=$display xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1
}

find_window() {  # find_window NAME: waits up to two minutes for a shown window with that title; prints its id
    local id
    for _ in $(seq 1 600); do
        id=$(window_of "$1")
        [ -n "$id" ] && echo "$id" && return 0
        sleep 0.2
    done
    return 1
}

# open_window PREFIX EXE OUTPUT CATALOGUE: the program's window on a display of its own; sets
# $display, $wine_pid and $window (empty when no window showed within two minutes).
open_window() {
    start_display
    in_prefix "$1" env DISPLAY="$display" "$loader" "$2" --catalogue "$4" >"$3" 2>&1 &
    wine_pid=$!
    pids+=("$wine_pid")
    window=$(find_window "Ovelin软件商店")
}

# continued_beyond_4mib LOG BEFORE TARGET: after line BEFORE of the server's log, a ranged GET of
# TARGET began beyond 4 MiB (a kept partial was continued, not begun again).
continued_beyond_4mib() {
    tail -n +$(($2 + 1)) "$1" | grep -qE "^GET $3([?][^ ]*)? bytes=([5-9][0-9]{6}|[1-9][0-9]{7,})-"
}

part_window() {
    local prefix srv
    prefix=$(new_prefix window)
    srv=$run/srv-window
    start_server "$srv" files/a.bin:64K
    local base=http://127.0.0.1:$port
    cat >"$srv/Soft.html" <<CAT
[Config]
state=1
[Type]
1=系统镜像
2=常用软件
[Windows 10 专业版]
Type=系统镜像
x64SoftUrl=$base/files/a.bin
File=win10.iso
Time=2024-05-01
Bit=5.6GB
describe=64 位简体中文版
[Windows 11 家庭版]
Type=系统镜像
x64SoftUrl=$base/files/a.bin
File=win11.iso
Time=2024-06-01
Bit=6.1GB
describe=64 位简体中文版
[压缩工具]
Type=常用软件
SoftUrl=$base/files/a.bin
File=zip-setup.exe
Time=2024-03-18
Bit=2MB
describe=小巧的压缩解压工具
CAT
    local wine_pid window
    open_window "$prefix" "$deploy/ovelin-store.exe" "$run/window.out" "$base/Soft.html"
    check "window: the main window opens on Xvfb" test -n "$window"
    # The catalogue is shown once the loader has fetched it (and saved its copy in the work folder).
    check "window: the catalogue was fetched" wait_for 60 grep -q "^GET /Soft.html" "$server_log"
    wait_for 30 test -f "$prefix/drive_c/windows/temp/dir.dll"
    # Settled: two screenshots a second apart are the same.
    local shot=$run/windows.png previous=$run/previous.png
    for _ in $(seq 1 30); do
        DISPLAY=$display import -window root "$shot" 2>/dev/null
        [ -f "$previous" ] && cmp -s "$shot" "$previous" && break
        cp "$shot" "$previous"
        sleep 1
    done
    check "window: a screenshot was taken" test -s "$shot"
    if [ "${OVELIN_WIN_SCREENSHOT:-0}" = 1 ] && [ -s "$shot" ]; then
        DISPLAY=$display import -window "$window" "$root/docs/windows.png" 2>/dev/null || cp "$shot" "$root/docs/windows.png"
    fi
    # No download runs: the window's own close button (the window has no frame, and Xvfb no
    # window manager for Alt+F4) closes it without a question and the program ends with 0.
    [ -n "$window" ] && DISPLAY=$display xdotool mousemove --window "$window" 788 17 click 1 2>/dev/null
    check "window: its close button ends the program" wait_for 60 bash -c "! kill -0 $wine_pid 2>/dev/null"
    wait "$wine_pid"
    local rc=$?
    check "window: exit code 0 (got $rc)" test "$rc" -eq 0
    in_prefix "$prefix" "$server" -k
}

# A download in the window stopped the way a user stops it: the close button during the download,
# "是" to its question. The program ends aria2 through its JSON-RPC interface, aria2 keeps its
# partial and control file, and the command line then continues the file with a Range request.
part_stop() {
    local prefix srv out
    prefix=$(new_prefix stop)
    srv=$run/srv-stop
    start_server "$srv" files/big.bin:24M
    local base=http://127.0.0.1:$port
    catalogue() {  # catalogue QUERY-FOR-BIG
        cat >"$srv/Soft.html" <<CAT
[Config]
state=1
[Type]
1=系统镜像
[Windows 10 专业版]
Type=系统镜像
x64SoftUrl=$base/files/big.bin$1
SoftUrl=$base/files/missing.bin?status=404
File=win10.iso
Time=2024-05-01
Bit=24MB
describe=64 位简体中文版
CAT
    }
    # The server names the file (ETag, Last-Modified): only then is a kept partial continued.
    catalogue "?rate=300K&validators=1"
    out=$run/stop-out
    mkdir -p "$out"
    # The download folder as the user's choice, in the registry's 64-bit view as the program reads it.
    in_prefix "$prefix" "$loader" reg add 'HKLM\SOFTWARE\VekKwu' /v VekPath /t REG_SZ /d "$(winpath "$out")" /f \
        >/dev/null 2>&1
    local wine_pid window
    open_window "$prefix" "$deploy/ovelin-store.exe" "$run/stop-window.out" "$base/Soft.html"
    check "stop: the window opens" test -n "$window"
    wait_for 60 grep -q "^GET /Soft.html" "$server_log"
    wait_for 30 test -f "$prefix/drive_c/windows/temp/dir.dll"
    local partial=$out/win10.iso.part
    # The first tile's "下载软件" button, where the window draws it (again while the tile is not
    # drawn yet).
    for _ in $(seq 1 20); do
        [ -n "$window" ] && DISPLAY=$display xdotool mousemove --window "$window" 740 115 click 1 2>/dev/null
        wait_for 5 test -e "$partial" && break
    done
    check "stop: the tile's button starts the download" wait_for 120 larger_than "$partial" $((5 * 1024 * 1024))
    # The interface's token never stands on aria2's command line, which every process can read:
    # aria2 reads it from a file of the user's own, gone once aria2 listens (it downloads by now).
    local line conf
    line=$(pgrep -a -f '[K]wuAria2c.exe -o win10.iso.part ' | head -n1)
    conf=$(sed -n 's/.*--conf-path=\([^ ]*\).*/\1/p' <<<"$line")
    check "stop: aria2's command line names its configuration file, and no token" \
        bash -c '[[ -n "$1" && "$2" != *rpc-secret* ]]' _ "$conf" "$line"
    conf=${conf//\\//}
    conf=$prefix/drive_c${conf#[Cc]:}
    check "stop: that file is gone while aria2 downloads ($conf)" test -d "$(dirname "$conf")" -a ! -e "$conf"
    [ -n "$window" ] && DISPLAY=$display xdotool mousemove --window "$window" 788 17 click 1 2>/dev/null
    local question
    question=$(find_window "提示")
    check "stop: closing during the download asks first" test -n "$question"
    # "否" is the question's default button: Tab moves to the only other button, "是", and Space
    # presses it.
    [ -n "$question" ] && DISPLAY=$display xdotool windowfocus "$question" key Tab space 2>/dev/null
    check "stop: answering 是 ends the program" wait_for 60 bash -c "! kill -0 $wine_pid 2>/dev/null"
    wait "$wine_pid"
    local rc=$?
    check "stop: exit code 0 (got $rc)" test "$rc" -eq 0
    check "stop: aria2 ended with the program" wait_for 30 bash -c "! pgrep -f '[K]wuAria2c.exe -o win10.iso.part ' >/dev/null"
    check "stop: the partial and aria2's control file stay" test -f "$partial.aria2" -a -f "$partial"
    [ "$rc" -eq 0 ] || DISPLAY=$display import -window root "$run/stop-window.png" 2>/dev/null

    catalogue "?validators=1"
    local before
    before=$(wc -l <"$server_log")
    in_prefix "$prefix" "$loader" "$deploy/ovelin-store.exe" download "Windows 10 专业版" --dir "$(winpath "$out")" \
        --catalogue "$base/Soft.html" >"$run/stop-resume.out" 2>"$run/stop-resume.err"
    rc=$?
    check "stop: the command line finishes it (exit $rc)" test $rc -eq 0
    check "stop: the finished file is the served one" cmp -s "$out/win10.iso" "$srv/files/big.bin"
    check "stop: it was continued with a Range request from beyond 4 MiB" \
        continued_beyond_4mib "$server_log" "$before" /files/big.bin
    in_prefix "$prefix" "$server" -k
}

part_installer() {
    local prefix setup
    setup=$(ls "$build_win"/packages/ovelin-store-*-win64-setup.exe 2>/dev/null | head -n1)
    check "installer: built (scripts/windows/package.sh)" test -f "$setup"
    [ -f "$setup" ] || return
    prefix=$(new_prefix installer)
    in_prefix "$prefix" "$loader" "$setup" /S >/dev/null 2>&1
    local installed="$prefix/drive_c/Program Files/Ovelin Store"
    check "installer: /S installs into Program Files" test -f "$installed/ovelin-store.exe"
    check "installer: the Qt platform plugin is there" test -f "$installed/platforms/qwindows.dll"
    local shortcut="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Ovelin软件商店.lnk"
    check "installer: the Start menu shortcut for all users" test -f "$shortcut"
    # The installed program starts: its command line answers, and its window opens.
    local version
    version=$(in_prefix "$prefix" "$loader" "$installed/ovelin-store.exe" --version 2>/dev/null | tr -d '\r')
    check "installer: the installed program runs (\"$version\")" test "${version#ovelin-store }" != "$version"
    # The installer ran without a display, and so did the desktop process Wine started for it: a
    # window opened through that wineserver would never reach the screen. A fresh one for the window.
    in_prefix "$prefix" "$server" -k
    in_prefix "$prefix" "$server" -w
    local wine_pid window
    open_window "$prefix" "$installed/ovelin-store.exe" "$run/installed-window.out" 'Z:\nonexistent\Soft.html'
    check "installer: the installed program's window opens" test -n "$window"
    [ -n "$window" ] || DISPLAY=$display import -window root "$run/installed-window.png" 2>/dev/null
    [ -n "$window" ] && DISPLAY=$display xdotool mousemove --window "$window" 788 17 click 1 2>/dev/null
    wait_for 60 bash -c "! kill -0 $wine_pid 2>/dev/null" || kill "$wine_pid" 2>/dev/null
    # The uninstaller copies itself elsewhere and removes the folder from there: wait for it.
    in_prefix "$prefix" "$loader" "$installed/uninstall.exe" /S >/dev/null 2>&1
    check "installer: the uninstaller removes the program" wait_for 120 test ! -e "$installed/ovelin-store.exe"
    check "installer: and its folder" wait_for 60 test ! -e "$installed"
    check "installer: and the shortcut" test ! -e "$shortcut"
    in_prefix "$prefix" "$server" -k
}

for part in "${parts[@]}"; do
    "part_$part"
done
echo "test-program: $failures failure(s)"
[ "$failures" -eq 0 ]
