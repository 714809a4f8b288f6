#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every test.
#   scripts/test.sh               as CI runs it on Linux: a normal build, then an AddressSanitizer
#                                 + UndefinedBehaviorSanitizer build (with LeakSanitizer), each
#                                 fuzz target for 30 seconds, the release archive built, unpacked
#                                 and started, and the CI workflow's syntax
#   scripts/test.sh --quick       the normal build only, without the slow tests
#   scripts/test.sh --debian13    a Debian 13 root made from nothing in build-debian13/ (debootstrap,
#                                 about 5 minutes), a fresh clone of this checkout's HEAD in it,
#                                 and `scripts/test.sh --quick` run there, as a newcomer would
#   scripts/test.sh --windows     in that root (made if there is none) and a fresh clone there:
#                                 the Windows build, cross-built with MinGW-w64 against Qt 6.8 LTS:
#                                 every suite under Wine, the program file's resources read back,
#                                 and the release ZIP built, unpacked and started under Wine and
#                                 Xvfb; the ZIP and build-windows/windows-screenshot.png come back
# The Windows build needs Qt 6.8 cross-built for Windows: the one named by BRELVO_QT_MINGW, else
# ../shared/toolchains/qt6.8-mingw-w64-x86_64.tar.xz, unpacked into build-windows/ (the script
# that built it is scripts/build-qt-mingw.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

mode=${1:-}

# The realadb suite runs on the real adb that the captures were made with: adb 1.0.41 of
# platform tools 29.0.6 (Debian 12) or 34.0.5 (Debian 13), and under Wine the adb.exe of
# ../shared/toolchains/adb-windows/. Without it the suite would fail; this says why first.
require_real_adb() {
    local said
    said=$(adb version 2>/dev/null) || { echo "test.sh: no adb on PATH: install Debian's adb package"; exit 1; }
    case "$said" in
        *"Version 29.0.6"* | *"Version 34.0.5"*) ;;
        *) echo "test.sh: the adb on PATH is not 1.0.41 of platform tools 29.0.6 or 34.0.5:"; echo "$said"; exit 1 ;;
    esac
}

run_suite() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRELVO_WERROR=ON \
        -DBRELVO_REQUIRE_REAL_ADB=ON -DBRELVO_REQUIRE_ALL_TESTS=ON "$@"
    cmake --build "$dir" --parallel "$(nproc)"
    local ctest_args=(--test-dir "$dir" --output-on-failure --parallel "$(nproc)")
    [ "$mode" = "--quick" ] && ctest_args+=(--label-exclude slow)
    ctest "${ctest_args[@]}"
}

# The Windows leg runs inside the Debian 13 root (see below): its MinGW-w64 (GCC 14), Wine 10 and
# Qt 6.8.2 host tools (moc, uic, rcc) go with the Qt 6.8 LTS cross-built from Debian 13's
# qt6-base source, which is what the ZIP ships.
qt_mingw_packed=qt6.8-mingw-w64-x86_64.tar.xz
qt_mingw_source="Debian 13's qt6-base 6.8.2+dfsg-9+deb13u2 source package, with Debian's patches, \
built for Windows by build-qt-mingw.sh beside this file"

windows_here() {
    brelvo_install_missing g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine wine64 \
        python3-pefile binutils-mingw-w64-x86-64 xz-utils
    local build=build-windows qt=${BRELVO_QT_MINGW:-}
    local packed=../shared/toolchains/$qt_mingw_packed
    mkdir -p "$build"
    if [ -z "$qt" ]; then
        qt=$build/qt6-mingw
        if [ ! -d "$qt" ]; then
            [ -f "$packed" ] || { echo "test.sh: no $packed, the Qt that the ZIP ships"; exit 1; }
            tar -C "$build" -xf "$packed"
        fi
    fi
    qt=$(realpath "$qt")
    # The real adb.exe of the realadb suite, as it was built from adb's source.
    local adb_exe=../shared/toolchains/adb-windows/adb.exe
    [ -f "$adb_exe" ] || { echo "test.sh: no $adb_exe, which the realadb suite runs under Wine"; exit 1; }
    (cd "$(dirname "$adb_exe")" && sha256sum --check --quiet "$OLDPWD/tests/adb-windows.sha256") \
        || { echo "test.sh: $adb_exe is not the one its README names"; exit 1; }

    # One Wine prefix in the build folder and one Wine server kept running for the whole suite:
    # each program then starts in a fraction of a second instead of several.
    export WINEPREFIX=$PWD/$build/wineprefix WINEDEBUG=-all
    local gcc_dlls
    gcc_dlls=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
    export WINEPATH="$qt/bin;$gcc_dlls;/usr/x86_64-w64-mingw32/lib"
    mkdir -p "$WINEPREFIX"
    wineserver --persistent
    trap 'wineserver --kill' EXIT
    [ -d "$WINEPREFIX/drive_c" ] || wineboot --init >/dev/null 2>&1

    # The emulated headsets of the realadb suite run here, and so does the headset model of the
    # fake adb that they use: one built for this machine.
    cmake -S . -B "$build/host" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRELVO_WERROR=ON >/dev/null
    cmake --build "$build/host" --target fakeadb
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRELVO_WERROR=ON \
        -DBRELVO_REQUIRE_REAL_ADB=ON -DBRELVO_REQUIRE_ALL_TESTS=ON \
        -DBRELVO_HEADSET_PROGRAM="$PWD/$build/host/tests/fakeadb" \
        -DBRELVO_QT_SOURCE="$qt_mingw_source" \
        -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_PREFIX_PATH="$qt" -DCMAKE_FIND_ROOT_PATH="$qt" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/scripts/wine-run.sh"
    cmake --build "$build" --parallel "$(nproc)"
    ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
    # A fresh Wine session for the archive's check on a real X display: what the suite left
    # behind (a desktop process started without a display, an adb.exe server) must not be what
    # the program's window meets.
    wineserver --kill
    wineserver --persistent
    (cd "$build" && cpack)
    scripts/check-windows-archive.sh "$build"/BrelvoPico-*-windows-x64.zip "$build/fakeadb.exe" \
        "$build/AdbWinApi.dll" scripts/simulated-headset.json "$build/windows-screenshot.png" \
        "$(sed -n 's/^set(PACKAGE_VERSION "\([0-9.]*\)")$/\1/p' \
            "$qt/lib/cmake/Qt6/Qt6ConfigVersionImpl.cmake")"
}

# The Debian 13 root, made with debootstrap from the Debian mirror that this machine's own apt
# sources name: a newcomer's machine knows its mirror.
debian13_root=$PWD/build-debian13/root
debian13_mounts=(proc sys dev dev/pts)
unmount_debian13() {
    local i m
    for ((i = ${#debian13_mounts[@]} - 1; i >= 0; i--)); do
        m=$debian13_root/${debian13_mounts[i]}
        while mountpoint -q "$m"; do umount -l "$m"; done
    done
}

debian_mirror() {
    python3 - <<'PYTHON'
import glob, re, sys
# deb822 files first, then one-line ones; the first archive of Debian's own packages that is not
# the security archive.
for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
    for stanza in re.split(r"\n\s*\n", open(path).read()):
        fields = dict(re.findall(r"^([A-Za-z-]+):[ \t]*(.*)$", stanza, re.M))
        if "deb" in fields.get("Types", "").split() and fields.get("Enabled", "yes") != "no" \
                and "security" not in fields.get("Suites", ""):
            print(fields["URIs"].split()[0])
            sys.exit(0)
for path in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
    try:
        lines = open(path).read().splitlines()
    except OSError:
        continue
    for line in lines:
        words = re.sub(r"\[[^]]*\]", "", line).split()
        if len(words) >= 3 and words[0] == "deb" and "security" not in words[2]:
            print(words[1])
            sys.exit(0)
sys.exit("test.sh: no Debian archive in this machine's apt sources")
PYTHON
}

# Makes the root afresh, or with "reuse" keeps one that an earlier leg made, and mounts what
# a build needs in it.
make_debian13_root() {
    brelvo_install_missing debootstrap git
    local root=$debian13_root
    if [ "${1:-}" != reuse ] || [ ! -x "$root/usr/bin/apt-get" ]; then
        # A root left by an earlier run is unmounted first, and removed without leaving its own
        # file system, so that nothing of the host's /dev or /proc goes with it.
        if [ -d "$root" ]; then
            unmount_debian13
            rm -rf --one-file-system "$root"
        fi
        mkdir -p "$root"
        local mirror
        mirror=$(debian_mirror)
        echo "== Debian 13 root (debootstrap --variant=minbase trixie, from $mirror)"
        debootstrap --variant=minbase trixie "$root" "$mirror" >build-debian13/debootstrap.log 2>&1 \
            || { tail -20 build-debian13/debootstrap.log; exit 1; }
    fi
    trap unmount_debian13 EXIT
    local m
    for m in "${debian13_mounts[@]}"; do
        mountpoint -q "$root/$m" || mount --bind "/$m" "$root/$m"
    done
    cp /etc/resolv.conf "$root/etc/resolv.conf"
}

# A fresh clone of this checkout's HEAD in the root, and a command run there as a newcomer would.
in_debian13() {
    local clone=$1 command=$2
    rm -rf "${debian13_root:?}/root/$clone"
    git clone --quiet "$PWD" "$debian13_root/root/$clone"
    chroot "$debian13_root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin \
        TERM=dumb LANG=C.UTF-8 CI="${CI:-}" bash -c "cd /root/$clone && $command"
}

debian13() {
    make_debian13_root
    echo "== Debian 13: scripts/test.sh --quick in a fresh clone"
    in_debian13 brelvo 'scripts/test.sh --quick'
}

windows() {
    make_debian13_root reuse
    # The toolchains the leg needs, where the clone looks for them.
    local shared=$debian13_root/root/shared/toolchains
    rm -rf "$shared"
    mkdir -p "$shared"
    cp -r ../shared/toolchains/adb-windows "../shared/toolchains/$qt_mingw_packed" "$shared/"
    echo "== Debian 13: scripts/test.sh --windows-here in a fresh clone"
    in_debian13 brelvo-windows 'scripts/test.sh --windows-here'
    # What a developer looks at: the ZIP and the screenshot.
    mkdir -p build-windows
    cp "$debian13_root"/root/brelvo-windows/build-windows/BrelvoPico-*-windows-x64.zip \
        "$debian13_root/root/brelvo-windows/build-windows/windows-screenshot.png" build-windows/
}

if [ "$mode" = "--debian13" ]; then
    debian13
    exit 0
fi

if [ "$mode" = "--windows" ]; then
    windows
    exit 0
fi

if [ "$mode" = "--windows-here" ]; then
    windows_here
    exit 0
fi

brelvo_install_missing
require_real_adb
echo "== normal build"
# The benchmark driver is built too, so that it keeps compiling with warnings as errors.
run_suite build-test -DBRELVO_BENCH=ON
if [ "$mode" != "--quick" ]; then
    echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
    run_suite build-sanitize -DBRELVO_SANITIZE=ON
    echo "== fuzz targets, 30 seconds each"
    scripts/fuzz.sh 30
    echo "== release archive"
    scripts/package.sh --check
fi

echo "== workflow syntax"
python3 -c 'import sys, yaml; yaml.safe_load(open(sys.argv[1])); print("workflow: valid YAML")' \
    .github/workflows/build.yml
