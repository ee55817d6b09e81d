#!/usr/bin/env bash
# In the scripts that run under `set -o pipefail`, no pipe feeds a reader
# that may stop before the writer is done: head, grep -q or -m, awk that
# exits, sed that quits. The writer then dies of SIGPIPE now and then (when
# its output outgrows the pipe's buffer, or by timing), pipefail makes that
# the pipeline's status, and `set -e` or an `if` takes it for a failure,
# often with no message. Such a reader may read a file or a variable, or the
# pipe may end in a reader that reads everything (grep without -q, sed -n).
#   tests/scripts/pipes_read_to_the_end.sh SOURCE_DIR
set -euo pipefail
cd "$1"
self=tests/scripts/$(basename "$0")
# A pipe (not ||), then one of those readers; comment lines are skipped.
early_reader='^(?!\s*#).*(?<!\|)\|(?!\|)\s*(head\b|grep\b[^|]*\s-(-quiet|-silent|-max-count|[a-zA-Z]*[qm][a-zA-Z]*\b)|awk\b.*\bexit\b|sed\b[^|]*(\b[0-9]+|;\s*)q\b)'
found=0
checked=0
while IFS= read -r -d '' f; do
  [ "$f" = "$self" ] && continue
  grep -q pipefail "$f" || continue
  checked=$((checked + 1))
  if grep -nP "$early_reader" "$f" | sed "s|^|$f:|" >&2; then
    found=1
  fi
done < <(find scripts tests -type f \( -path 'scripts/*' -o -name '*.sh' \) -print0)
[ $checked -gt 0 ] || { echo "no script with pipefail found under $PWD" >&2; exit 1; }
if [ $found = 1 ]; then
  echo "the pipes above may end in SIGPIPE under pipefail: read from a file or a variable, or read to the end" >&2
  exit 1
fi
echo "$checked scripts: every pipe reads to the end"
