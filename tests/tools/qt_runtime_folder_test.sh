#!/usr/bin/env bash
# The tests give Qt a runtime folder of their own, which the Qt programs they run take too: Qt then
# makes no fallback folder in /tmp (it says so when it would). Without one, the programs take a
# folder of their own: the login's /run/user/<uid>, else one in the user's cache folder.
#
#   bash tests/tools/qt_runtime_folder_test.sh HEADLESS_PROGRAM [PROGRAM]
set -euo pipefail
headless="$1"
program="${2:-}"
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
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
# A folder with no settings: the program starts its application, says why it cannot go on, and ends.
"$headless" "$work" --seconds 1 --log "$work/log" >/dev/null 2>"$work/stderr" || true
if grep -q "XDG_RUNTIME_DIR" "$work/stderr"; then fail "Qt fell back to a folder of its own: $(cat "$work/stderr")"; fi

# Without XDG_RUNTIME_DIR (a root shell, a cron job), the user's cache folder being the test's own.
own="$work/cache/vorandel/runtime"
login="/run/user/$(id -u)"
alone_env=(env -u XDG_RUNTIME_DIR XDG_CACHE_HOME="$work/cache" QT_QPA_PLATFORM=offscreen)
alone() { "${alone_env[@]}" "$@"; }
alone "$headless" --help >/dev/null 2>"$work/help-stderr" || fail "vorandel-headless --help failed"
if grep -q "XDG_RUNTIME_DIR" "$work/help-stderr"; then fail "vorandel-headless --help: $(cat "$work/help-stderr")"; fi
alone "$headless" "$work" --seconds 1 >/dev/null 2>"$work/alone-stderr" || true
if grep -q "XDG_RUNTIME_DIR" "$work/alone-stderr"; then fail "vorandel-headless: $(cat "$work/alone-stderr")"; fi
if [ ! -d "$login" ]; then
  [ "$(stat -c '%a %u' "$own" 2>/dev/null)" = "700 $(id -u)" ] || fail "no private runtime folder at $own"
fi
if [ -n "$program" ]; then
  # The program reads its settings from its own folder; without them it waits on its box: its
  # instance socket (in its own runtime folder, made by nobody else) shows that it got that far.
  mkdir -p "$work/program"
  cp "$program" "$work/program/vorandel"
  digest="$(printf '%s' "$(realpath "$work/program")" | sha256sum | cut -c1-16)"
  socket="vorandel-$(id -u)-$digest.sock"
  sockets=("$login/$socket" "$own/$socket")
  made() { [ -S "${sockets[0]}" ] || [ -S "${sockets[1]}" ]; }
  # Started by env itself, not through a function: a function in the background runs in a subshell
  # of its own, and $! would be that subshell, not the program the cleanup must end.
  "${alone_env[@]}" "$work/program/vorandel" >/dev/null 2>"$work/program-stderr" &
  pids+=("$!")
  for _ in $(seq 1 200); do
    if made; then break; fi
    sleep 0.1
  done
  made || fail "vorandel made no instance socket at ${sockets[*]}: $(cat "$work/program-stderr")"
  if grep -q "XDG_RUNTIME_DIR" "$work/program-stderr"; then fail "vorandel: $(cat "$work/program-stderr")"; fi
fi
[ "$failed" != 0 ] || echo "Qt's runtime folder is the tests' own, or the programs' own without one"
exit "$failed"
