#!/bin/sh
# run_qtest.sh WINE PROGRAM [ARGUMENTS...]: runs a QtTest program under Wine
# on the offscreen platform and prints its results. Wine passes no QT_
# variable on, so the platform is given as an argument, and QtTest writes
# nothing to a redirected standard output there, so its results go to a file
# that is printed afterwards. The exit status is the program's.
wine=$1
program=$2
shift 2
results=$(mktemp "${TMPDIR:-/tmp}/vellumark-qtest.XXXXXX") || exit 1
"$wine" "$program" -platform offscreen -o "$results,txt" "$@"
status=$?
cat "$results"
rm -f "$results"
exit $status
