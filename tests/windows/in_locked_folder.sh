#!/bin/sh
# Runs a Windows test program (the rest of the arguments, Wine first) with
# VELLUMARK_TEST_LOCKED_FOLDER naming a folder that holds notes.txt
# ("before") and takes no new files, while that file can still be written.
# The folder is made immutable (chattr +i), which binds root as well; where
# the file system cannot do that, the test is reported as skipped.
set -eu
folder=$(mktemp -d /tmp/vellumark-locked.XXXXXX)
printf before >"$folder/notes.txt"
trap 'chattr -i "$folder" 2>/dev/null || true; rm -rf "$folder"' EXIT
if ! chattr +i "$folder" 2>/dev/null; then
  echo "[  SKIPPED ] LockedFolder: this file system cannot make a folder immutable (chattr +i)"
  exit 77
fi
# Wine's drive Z: is the host's root folder.
VELLUMARK_TEST_LOCKED_FOLDER="Z:$(printf '%s' "$folder" | tr / '\\')" "$@"
