#!/usr/bin/env bash
# Checks the Windows release ZIP under Wine and Xvfb, with the real Windows platform plugin:
#   1. it unpacks into a folder whose path has a space and a letter beyond ASCII, to under 30 MB,
#      and holds the program, its stripped Qt libraries (Qt6Core.dll of the Qt version given) and
#      plugins, the MinGW runtime, the licences of all these and tools/README.txt;
#   2. started from another folder with nothing beside it, the program writes the start-up line
#      and the three missing-file errors (read from the brelvo.log category);
#   3. with the fake adb in tools/ on the simulated headset, it finds the headset, installs and
#      uninstalls when its buttons are clicked, is photographed after the install, and Escape
#      ends it.
#   check-windows-archive.sh <zip> <fakeadb.exe> <AdbWinApi.dll> <scenario.json> <screenshot.png>
#                            <Qt version>
# Expects WINEPREFIX (and a running wineserver) from scripts/test.sh --windows.
set -euo pipefail
zip=$(realpath "$1") fakeadb=$(realpath "$2") dll=$(realpath "$3") scenario=$(realpath "$4")
screenshot=$(realpath -m "$5") qt_version=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-windows-archive: $*"; exit 1; }

unpacked="$work/Brelvo Pico ü"
mkdir -p "$unpacked" "$work/elsewhere"
(cd "$unpacked" && cmake -E tar xf "$zip")
folder="$unpacked/$(basename "$zip" .zip)"
style=styles/qmodernwindowsstyle.dll
[[ "$qt_version" == 6.[456].* ]] && style=styles/qwindowsvistastyle.dll
for file in BrelvoPico.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll platforms/qwindows.dll $style \
            imageformats/qico.dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll \
            tools/README.txt licenses/README.txt licenses/LGPL-3.txt licenses/GPL-3.txt \
            licenses/GCC-RUNTIME-LIBRARY-EXCEPTION.txt licenses/winpthreads.txt; do
    [ -f "$folder/$file" ] || fail "no $file in the archive"
done
grep -q "Qt $qt_version," "$folder/licenses/README.txt" || fail "the licences do not name Qt $qt_version"
size=$(du -sm "$folder" | cut -f1)
[ "$size" -lt 30 ] || fail "it unpacks to $size MB"
# The Qt that the ZIP ships, by the version its library file carries.
shipped=$(python3 -c 'import pefile, sys
pe = pefile.PE(sys.argv[1])
info = pe.VS_FIXEDFILEINFO[0]
print("%d.%d.%d" % (info.FileVersionMS >> 16, info.FileVersionMS & 0xFFFF, info.FileVersionLS >> 16))' \
    "$folder/Qt6Core.dll")
[ "$shipped" = "$qt_version" ] || fail "Qt6Core.dll is Qt $shipped, not $qt_version"
# Stripped, as Qt's own Windows releases are: no debugging information left.
for file in "$folder"/*.dll "$folder"/*/*.dll "$folder"/BrelvoPico.exe; do
    if x86_64-w64-mingw32-objdump -h "$file" | grep -q ' \.debug_'; then
        fail "${file#"$folder"/} keeps its debugging information"
    fi
done

# Runs the program under Xvfb with its messages in $work/messages.txt until the given line shows,
# then runs the given command (clicks, a screenshot) and presses Escape. The command may click a
# button at a point of the window ("click X Y") and wait for a line ("wait_for TEXT").
run() {
    local until=$1 then=$2
    rm -f "$work/messages.txt"
    # The program must find its libraries beside it, not on a search path of the build. Without
    # -noreset the server resets whenever its last client leaves, and a program that connects
    # just then finds no display (as smoke.sh found).
    env -u WINEPATH WINEQT_LOGGING_RULES="brelvo.log.info=true" WINEQT_FORCE_STDERR_LOGGING=1 \
        xvfb-run -a -s "-screen 0 800x700x24 -noreset" bash -c '
        cd "$1" && wine "$2" 2>"$3" &
        messages=$3
        wait_for() { for _ in $(seq 300); do grep -q "$1" "$messages" 2>/dev/null && return; sleep 0.2; done; }
        wait_for "$4"
        sleep 2
        window=$(xdotool search --name "^Brelvo Pico$" | head -n 1)
        click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
        eval "$5"
        [ -n "$window" ] && xdotool windowfocus --sync "$window" key Escape
        for _ in $(seq 100); do jobs -r | grep -q . || break; sleep 0.2; done
        if jobs -r | grep -q .; then echo "check-windows-archive: Escape did not end it"; kill %1; fi
        ' _ "$work/elsewhere" "$folder/BrelvoPico.exe" \
        "$work/messages.txt" "$until" "$then"
}

run "Legacy APK" true
expected="brelvo.log: info: Starting Rivi Ravazov
brelvo.log: error: Error: Cannot find adb
brelvo.log: error: Error: Cannot find Brelvo VR Viewer APK
brelvo.log: error: Error: Cannot find Brelvo VR Viewer Legacy APK"
actual=$(grep '^brelvo.log: ' "$work/messages.txt" | tr -d '\r' || true)
[ "$actual" = "$expected" ] || { cat "$work/messages.txt"; fail "unexpected start-up lines"; }

# The simulated headset, with the fake adb (which needs Qt's core library: from the folder).
cp "$fakeadb" "$folder/tools/adb.exe"
cp "$dll" "$folder/tools/AdbWinApi.dll"
cp "$scenario" "$folder/tools/fakeadb.json"
for name in BrelvoVRViewer.apk BrelvoVRViewer-Legacy.apk BrelvoVRViewer-Pico2.apk; do
    echo stand-in > "$folder/$name"
done
# The two buttons sit side by side below the welcome text of the 492 pixels wide window.
WINEPATH="$folder" run "Pico headset connected" "click 145 272; wait_for 'is now on the headset'
    sleep 1; import -window root \"$screenshot\"; click 345 272; wait_for 'uninstalled successfully'"
grep -q "Pico headset connected: Pico 4 (PA7L10MGH8)." "$work/messages.txt" \
    || { cat "$work/messages.txt"; fail "the headset was not found"; }
for line in "Package installed successfully!" "Brelvo VR Viewer 4.2.1 is now on the headset." \
            "Package uninstalled successfully!"; do
    grep -qF "$line" "$work/messages.txt" || { cat "$work/messages.txt"; fail "no \"$line\""; }
done
[ -s "$screenshot" ] || fail "no screenshot"
echo "check-windows-archive: $(basename "$zip") ships Qt $shipped stripped, unpacks to $size MB," \
    "starts, finds the headset, installs and uninstalls; screenshot: $screenshot"
