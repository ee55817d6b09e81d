#!/usr/bin/env bash
# vellumark-cli.exe under Wine beside the Linux build, on the sample archive:
# the sample itself, list, scan, extract, extract-all, dump and diff give the
# same bytes, and exported images (PNG, BMP, JPEG, TIFF) decode to the same pixels
# (JPEG within its loss). Needs WINEPREFIX set and ImageMagick.
#   tests/windows/compare_cli_outputs.sh LINUX_CLI WINDOWS_CLI_EXE
set -euo pipefail
linux=$(realpath "$1")
windows=$(realpath "$2")
work=$(mktemp -d /tmp/vellumark-compare.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir linux windows

compared=0
failed=0
fail() { echo "FAILED: $*" >&2; failed=$((failed + 1)); }

# Runs one command with both programs (paths relative to the work folder,
# which both systems read alike) and keeps stdout, stderr and the status.
run_both() {
  local name=$1; shift
  (cd linux && "$linux" "$@" >"$name.out" 2>"$name.err"; echo $? >"$name.status") || true
  (cd windows && wine "$windows" "$@" >"$name.out" 2>"$name.err"; echo $? >"$name.status") || true
}

same_output() {
  local name=$1; shift
  run_both "$name" "$@"
  compared=$((compared + 1))
  cmp -s "linux/$name.status" "windows/$name.status" || fail "$* : exit $(cat linux/$name.status) vs $(cat windows/$name.status)"
  cmp -s "linux/$name.out" "windows/$name.out" || fail "$* : standard output differs"
}

# The sample archive both programs write must be the same file.
same_output make-sample make-sample sample.dat
cmp -s linux/sample.dat windows/sample.dat || fail "make-sample wrote different archives"
compared=$((compared + 1))

same_output info info sample.dat
same_output list list sample.dat
same_output list-scan list sample.dat --scan
same_output list-sorted list sample.dat --scan --sort Type --sort Size --desc
same_output scan scan sample.dat
same_output diff diff sample.dat sample.dat
same_output diff-json diff sample.dat sample.dat --json --jobs 2

# One entry of every kind (the first in the list), by 0-based index.
mapfile -t kinds < <(tail -n +2 linux/list-scan.out | awk -F'\t' '!seen[$7]++ { print $1 - 1 "\t" $7 }')
[ "${#kinds[@]}" -ge 20 ] || fail "the sample archive shows only ${#kinds[@]} kinds"
for line in "${kinds[@]}"; do
  index=${line%%$'\t'*}
  kind=${line#*$'\t'}
  same_output "extract-$index" extract sample.dat --index "$index"
  same_output "extract-file-$index" extract sample.dat --index "$index" -o "entry-$index.bin"
  [ "$(cat linux/extract-file-$index.status)" != 0 ] || cmp -s "linux/entry-$index.bin" "windows/entry-$index.bin" \
    || fail "extract --index $index -o: files differ"
  same_output "dump-$index" dump sample.dat --index "$index"
  same_output "dump-words-$index" dump sample.dat --index "$index" --words --little-endian --per-row 8 \
    --columns addr,hex,dec,bin,oct,ascii
  same_output "inspect-$index" dump sample.dat --index "$index" --inspect 3
  case "$kind" in
    AT*) textures+=("$index") ;;
  esac
done

same_output extract-all extract-all sample.dat -o all
if ! diff -r linux/all windows/all >/dev/null; then
  fail "extract-all wrote different files"
fi
compared=$((compared + 1))

# Images: the same pixels, whichever system's encoder wrote them.
pixels() { convert "$1" "$2":- | sha256sum | cut -d' ' -f1; }
psnr() { compare -metric PSNR "$1" "$2" null: 2>&1 || true; }
images=0
for index in "${textures[@]}"; do
  for ext in png bmp jpg tiff; do
    name="export-$index-$ext"
    run_both "$name" export sample.dat --index "$index" -o "$name.$ext"
    compared=$((compared + 1))
    linux_status=$(cat "linux/$name.status")
    if [ "$linux_status" != "$(cat windows/$name.status)" ]; then
      fail "export --index $index -o .$ext: exit $linux_status vs $(cat windows/$name.status)"
      continue
    fi
    [ "$linux_status" = 0 ] || continue # a texture the decoder refuses, on both
    a="linux/$name.$ext" b="windows/$name.$ext"
    if [ "$(identify -format '%wx%h' "$a")" != "$(identify -format '%wx%h' "$b")" ]; then
      fail "export --index $index .$ext: sizes differ"
      continue
    fi
    case "$ext" in
      png | tiff) [ "$(pixels "$a" rgba)" = "$(pixels "$b" rgba)" ] || fail "export --index $index .$ext: pixels differ" ;;
      # Qt writes BMP without alpha; only the colours are comparable.
      bmp) [ "$(pixels "$a" rgb)" = "$(pixels "$b" rgb)" ] || fail "export --index $index .bmp: colours differ" ;;
      # Two JPEG encoders lose differently: each is measured against the
      # exact colours (the PNG export), and Windows' may lose at most 1 dB more.
      jpg)
        convert "linux/export-$index-png.png" -alpha off "exact-$index.ppm"
        linux_psnr=$(psnr "exact-$index.ppm" "$a")
        windows_psnr=$(psnr "exact-$index.ppm" "$b")
        awk -v l="$linux_psnr" -v w="$windows_psnr" 'BEGIN { exit !(w + 0 >= 20 && w + 1 >= l + 0) }' \
          || fail "export --index $index .jpg: PSNR $windows_psnr dB against $linux_psnr dB for the Linux build"
        ;;
    esac
    images=$((images + 1))
  done
done
[ "$images" -ge 40 ] || fail "only $images images were compared"

echo "compare: $compared comparisons ($images images) of vellumark-cli.exe under Wine with the Linux build, $failed failed" >&2
[ "$failed" = 0 ]
