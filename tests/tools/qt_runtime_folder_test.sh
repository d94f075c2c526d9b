#!/usr/bin/env bash
# The tests give Qt a runtime folder of their own, which the Qt programs they run take too: Qt then
# makes no fallback folder in /tmp (it says so when it would).
#
#   bash tests/tools/qt_runtime_folder_test.sh QT_PROGRAM
set -euo pipefail
program="$1"
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  fail "the test runs with no XDG_RUNTIME_DIR"
else
  [ -d "$XDG_RUNTIME_DIR" ] || fail "$XDG_RUNTIME_DIR is no folder"
  [ "$(stat -c '%a %u' "$XDG_RUNTIME_DIR" 2>/dev/null)" = "700 $(id -u)" ] ||
    fail "$XDG_RUNTIME_DIR is not this user's alone: $(stat -c '%a %U' "$XDG_RUNTIME_DIR" 2>&1)"
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A folder with no settings: the program starts its application, says why it cannot go on, and ends.
"$program" "$work" --seconds 1 --log "$work/log" >/dev/null 2>"$work/stderr" || true
if grep -q "XDG_RUNTIME_DIR" "$work/stderr"; then fail "Qt fell back to a folder of its own: $(cat "$work/stderr")"; fi
[ "$failed" != 0 ] || echo "the runtime folder $XDG_RUNTIME_DIR is the tests' own"
exit "$failed"
