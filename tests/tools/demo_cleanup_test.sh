#!/usr/bin/env bash
# The demo scripts' clean-up: a second Ctrl-C while the script stops what it started (the program
# takes a while to close the normal way) must not cut the stopping short and leave the simulator
# behind, holding port 502 for the next demo.
#
#   bash tests/tools/demo_cleanup_test.sh PROJECT_ROOT
set -euo pipefail
root="$(cd "$1" && pwd)"
work="$(mktemp -d)"
clean_up() {
  local file
  for file in plant program; do
    [ -s "$work/$file" ] && kill -KILL "$(cat "$work/$file")" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap clean_up EXIT

cat > "$work/script.sh" <<SCRIPT
cd "$root"
source scripts/demo-plant.sh
trap_every_way_out
# The plant, in a session of its own as start_sim starts it.
setsid sleep 1000 &
started_pids+=("\$!")
echo "\$!" > "$work/plant"
# The program: it ends a second after it is asked to.
bash -c 'trap "sleep 1; exit 0" TERM; while :; do sleep 0.1; done' &
started_pids+=("\$!")
echo "\$!" > "$work/program"
wait "\$!"
SCRIPT

# Job control, so that the script is started with Ctrl-C not ignored, as from a terminal.
set -m
bash "$work/script.sh" &
script=$!
for _ in $(seq 1 100); do
  [ -s "$work/program" ] && break
  sleep 0.1
done
if [ ! -s "$work/program" ]; then
  echo "the script did not start its processes"
  exit 1
fi
plant="$(cat "$work/plant")"
program="$(cat "$work/program")"

kill -INT "$script"
sleep 0.3
kill -INT "$script"  # while the program is still closing
status=0
wait "$script" || status=$?
failed=0
if [ "$status" != 130 ]; then
  echo "the script ended with $status, not 130 (Ctrl-C)"
  failed=1
fi
if kill -0 "$program" 2>/dev/null; then
  echo "the program was left running"
  failed=1
fi
if kill -0 "$plant" 2>/dev/null; then
  echo "the plant was left running after the second Ctrl-C"
  failed=1
fi
[ "$failed" != 0 ] || echo "both processes stopped"
exit "$failed"
