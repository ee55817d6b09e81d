#!/usr/bin/env bash
# check_windows_package.sh ZIP LINUX_CLI [SCREENSHOT]: the Windows package as a
# user gets it, unpacked into a clean folder and run in a new Wine prefix
# that has nothing else (no WINEPATH: every DLL and plugin must come from
# the zip):
#   - vellumark-cli.exe: --version, make-sample, and a scan whose status line
#     is the Linux build's;
#   - vellumark.exe on the sample, in a real window on Xvfb (Qt's Windows
#     platform, driven with xdotool under openbox): the scan ends, the find
#     bar narrows the list to a texture, selecting it previews it, and the
#     preview's "Export Image..." writes a PNG through the save dialog whose
#     pixels are those of the Linux build's export of the same entry; Esc
#     (three times: it clears the find bar, hides it, then ends the window)
#     then ends the program with status 0.
# SCREENSHOT, when given, receives the screen with the preview shown.
set -euo pipefail
[ $# -ge 2 ] || { echo "Usage: $0 ZIP LINUX_CLI [SCREENSHOT]" >&2; exit 2; }
zip=$(realpath "$1")
cli=$(realpath "$2")
shot=${3:+$(realpath -m "$3")}

work=$(mktemp -d /tmp/vellumark-windows-package.XXXXXX)
export WINEPREFIX=$work/prefix WINEDEBUG=-all
unset WINEPATH
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
failures=0
fail() { echo "check-windows-package: FAILED: $*" >&2; failures=$((failures + 1)); }
pass() { echo "check-windows-package: ok: $*" >&2; }

unzip -q "$zip" -d "$work"
dir=$(ls -d "$work"/vellumark-*-windows-x64)
for f in vellumark.exe vellumark-cli.exe README.txt LICENSE.txt platforms/qwindows.dll styles/qwindowsvistastyle.dll \
  multimedia/windowsmediaplugin.dll libstdc++-6.dll \
  licenses/LGPL-3.0-only.txt; do
  [ -f "$dir/$f" ] || fail "the zip lacks $f"
done
mkdir -p "$WINEPREFIX"
(
  export DISPLAY=
  wineserver -p
  wine wineboot -i >"$work/wineboot.log" 2>&1 </dev/null
)

# The command-line program, without a display (the subshell stops at the
# first failure, which the line after it counts).
sample=$work/RV.dat
sample_win=$(DISPLAY= winepath -w "$sample" 2>/dev/null)
(
  cd "$dir"
  export DISPLAY=
  version=$(wine vellumark-cli.exe --version | tr -d '\r')
  [[ $version =~ ^vellumark-cli\ [0-9.]+$ ]] || { fail "vellumark-cli.exe --version gave '$version'"; exit 1; }
  wine vellumark-cli.exe make-sample "$sample_win" >/dev/null || { fail "vellumark-cli.exe make-sample"; exit 1; }
  scan=$(wine vellumark-cli.exe scan "$sample_win" -q | tr -d '\r')
  [ "$scan" = "$("$cli" scan "$sample" -q)" ] || { fail "vellumark-cli.exe scan gave '$scan'"; exit 1; }
) || fail "vellumark-cli.exe"
[ -f "$sample" ] || { echo "check-windows-package: no sample archive to go on with" >&2; exit 1; }
pass "vellumark-cli.exe runs: version, sample, scan"

# The first texture of the sample, and its export by the Linux build.
read -r index type < <("$cli" list "$sample" --scan --json -q |
  jq -r '[.[] | select((.type // "") | test("^ATEX"))][0] | "\(.index) \(.type)"')
"$cli" export "$sample" --index "$index" -o "$work/expected.png" >/dev/null
mkdir -p "$work/out"
out_win=$(DISPLAY= winepath -w "$work/out")

cat >"$work/drive-window" <<'EOS'
set -u
dir=$1 sample=$2 index=$3 out=$4 out_win=$5 shot=$6
openbox >/dev/null 2>&1 &
sleep 1
cd "$dir"
wine vellumark.exe "$sample" >"$out/../window.log" 2>&1 &
pid=$!
step() { echo "check-windows-package: window: $*" >&2; }
main=$(timeout 60 xdotool search --sync --name '^Vellumark \(' | sed -n 1p)
[ -n "$main" ] || { step "no main window"; exit 1; }
sleep 2 # the sample's scan takes a fraction of that
xdotool windowactivate --sync "$main"
xdotool key --window "$main" ctrl+f
sleep 0.5
xdotool type --delay 30 "@$index"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$main")"
# The one row left, under the find bar and the column titles.
xdotool mousemove $((X + 60)) $((Y + 56)) click 1
preview=$(timeout 20 xdotool search --sync --name '^Preview \(# '"$index"' ' | sed -n 1p)
[ -n "$preview" ] || { step "selecting the texture showed no preview"; exit 1; }
sleep 1
[ -z "$shot" ] || import -window root "$shot"
eval "$(xdotool getwindowgeometry --shell "$preview")"
xdotool mousemove $((X + 40)) $((Y + 40)) click 3
sleep 1
xdotool key Down Down Return # "Export Image..."
sleep 2
# The save dialog proposes the entry's name; it goes into the folder typed
# before it.
xdotool key Home
xdotool type --delay 20 "$out_win\\"
xdotool key Return
for _ in $(seq 1 50); do
  [ -n "$(ls "$out")" ] && break
  sleep 0.2
done
sleep 0.5
xdotool windowactivate --sync "$main"
# The list has the focus and the find bar is shown: Esc clears the bar, a
# second hides it, and a third ends the window.
xdotool key Escape
sleep 0.3
xdotool key Escape
sleep 0.3
xdotool key Escape
for _ in $(seq 1 50); do
  kill -0 $pid 2>/dev/null || break
  sleep 0.2
done
if kill -0 $pid 2>/dev/null; then
  step "Esc did not end the program"
  import -window root "$out/../stuck.png"
  kill $pid
  exit 1
fi
wait $pid
EOS
if xvfb-run -a -s "-screen 0 1280x800x24" bash "$work/drive-window" "$dir" "$sample_win" "$index" "$work/out" \
  "$out_win" "$shot"; then
  pass "vellumark.exe opened the sample, previewed entry $index and ended with status 0"
else
  fail "vellumark.exe under Xvfb (log: $(tr -d '\r' <"$work/window.log" | tail -n 5))"
fi
exported=$work/out/${index}_$type.png
if [ ! -f "$exported" ]; then
  fail "Export Image... wrote no $(basename "$exported") (found: $(ls "$work/out"))"
elif [ "$(compare -metric AE "$exported" "$work/expected.png" null: 2>&1)" != 0 ]; then
  fail "the exported PNG's pixels differ from the Linux build's export"
else
  pass "Export Image... wrote $(basename "$exported") with the Linux build's pixels"
fi

if [ $failures -ne 0 ]; then
  echo "check-windows-package: $failures check(s) failed" >&2
  exit 1
fi
echo "check-windows-package: $(basename "$zip") passes every check" >&2
