#!/usr/bin/env bash
# The demo scripts stop everything they started, in every way out, and say what is in their way.
# Every case runs the scripts' own functions on stand-ins (sleeping processes, a fake simulator, a
# fake CUPS), inside a temporary folder of its own.
#
#   bash tests/tools/demo_scripts_test.sh CASE PROJECT_ROOT
#
# Cases:
#   second-ctrl-c           a second Ctrl-C while the script stops what it started (the program takes
#                           a while to close) does not cut the stopping short
#   sigkill                 a SIGKILL of the script, which no trap sees, still ends its children
#   printer-started         a CUPS scheduler the demo started is stopped at its end, after its queue
#                           has emptied; the queue and the scheduler's own folder are removed
#   printer-queue-stuck     ... and after the bounded wait when the queue does not empty
#   printer-already-running a scheduler that ran before the demo is left alone
#   printer-stale-folder    the scheduler folder (with its spool) of a demo killed with SIGKILL is
#                           removed by the next demo; the folders of demos still running are kept
#   printer-real-scheduler  a real scheduler started by the demo prints a page, and ends with the
#                           demo leaving no process, and the modes and names under the system's CUPS
#                           folders as they were (needs root and CUPS; skipped otherwise)
#   port-taken              the refusal to start names the process that holds the port
#   second-demo             a demo started while another runs on the same folder (still building)
#                           refuses at once, naming the other's process; once that has ended (killed,
#                           its build with it) a demo starts again
#   stopped-while-building  a demo stopped in any way while it builds leaves no process of its build,
#                           those in process groups of their own (compilers) included
set -euo pipefail
case_name="$1"
root="$(cd "$2" && pwd)"
work="$(mktemp -d)"
chmod 755 "$work"

# alive PID: the process exists and is not a zombie waiting for its parent.
alive() {
  local stat state
  read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
  state="${stat##*) }"
  [ "${state%% *}" != Z ]
}
# wait_gone PID...: true when each has ended within 30 s (a busy machine runs a stop slowly).
wait_gone() {
  local pid end=$(( SECONDS + 30 ))
  while [ "$SECONDS" -lt "$end" ]; do
    for pid in "$@"; do alive "$pid" && break; pid=""; done
    [ -z "$pid" ] && return 0
    sleep 0.1
  done
  return 1
}
clean_up() {
  local file
  for file in "$work"/*.pid; do
    [ -s "$file" ] && kill -KILL "$(cat "$file")" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap clean_up EXIT
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}
wait_for_file() {
  local _
  for _ in $(seq 1 100); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  echo "the script did not get as far as writing $1"
  exit 1
}

# A CUPS stand-in on PATH: lpstat answers for a scheduler that runs when cupsd.pid names a living
# fake cupsd (or system-scheduler exists), with a job in its queue for as many more looks at the
# queue as jobs-left says. The fake cupsd writes its queue and a job into the folders its
# cups-files.conf names, and that configuration's folder into scheduler-folder. unshare and mount
# pass the command on.
fake_cups() {
  mkdir -p "$work/bin"
  cat > "$work/bin/unshare" <<'FAKE'
#!/usr/bin/env bash
while [ "$#" -gt 0 ] && [ "$1" != sh ]; do shift; done
[ "$#" -gt 0 ] || exit 0
exec "$@"
FAKE
  printf '#!/bin/sh\nexit 0\n' > "$work/bin/mount"
  cat > "$work/bin/lpstat" <<FAKE
#!/usr/bin/env bash
running() { [ -e "$work/system-scheduler" ] || { [ -s "$work/cupsd.pid" ] && kill -0 "\$(cat "$work/cupsd.pid")" 2>/dev/null; }; }
case "\$1" in
  -r) running && echo "scheduler is running" || echo "scheduler is not running" ;;
  -o) running || exit 1
      left="\$(cat "$work/jobs-left" 2>/dev/null || echo 0)"
      if [ "\$left" -gt 0 ]; then
        echo \$(( left - 1 )) > "$work/jobs-left"
        echo "Vorandel_PDF-1 root 1024 Mon 01 Jan 2024 10:00:00"
      fi ;;
  -v) [ -e "$work/queue" ]; exit ;;
esac
exit 0
FAKE
  cat > "$work/bin/lpadmin" <<FAKE
#!/usr/bin/env bash
echo "\$1 \$2" >> "$work/lpadmin.calls"
if [ "\$1" = -x ]; then
  rm "$work/queue"
  exit
fi
touch "$work/queue"
echo "lpadmin: Printer drivers are deprecated and will stop working in a future version of CUPS." >&2
FAKE
  cat > "$work/bin/cupsd" <<FAKE
#!/usr/bin/env bash
[ "\$1" = -f ] && [ "\$2" = -c ] && [ "\$4" = -s ] || exit 2
echo \$\$ > "$work/cupsd.pid"
dirname "\$(dirname "\$5")" > "$work/scheduler-folder"
touch "\$(sed -n 's/^ServerRoot //p' "\$5")/printers.conf" "\$(sed -n 's/^RequestRoot //p' "\$5")/c00001"
trap '[ -n "\$(lpstat -o)" ] && echo busy > "$work/queue-at-stop" || echo empty > "$work/queue-at-stop"; exit 0' TERM
while :; do sleep 0.1; done
FAKE
  chmod +x "$work/bin/"*
}

# run_printer_script LOOKS WAIT: a script that starts the demo's printer, ends normally with a
# printout in the queue that leaves it after that many looks at the queue, and waits for it at most
# WAIT seconds; its output in printer.out.
run_printer_script() {
  cat > "$work/script.sh" <<SCRIPT
set -euo pipefail
cd "$root"
source scripts/demo-plant.sh
source scripts/demo-printer.sh
print_queue_wait_seconds=$2
trap_every_way_out
start_demo_printer
echo $1 > "$work/jobs-left"
SCRIPT
  local status=0
  PATH="$work/bin:$PATH" bash "$work/script.sh" >"$work/printer.out" 2>&1 || status=$?
  [ "$status" = 0 ] || fail "the script ended with $status: $(cat "$work/printer.out")"
  ! grep -q "deprecated" "$work/printer.out" || fail "CUPS' warning about drivers reached the terminal"
}

case "$case_name" in
  second-ctrl-c)
    cat > "$work/script.sh" <<SCRIPT
cd "$root"
source scripts/demo-plant.sh
trap_every_way_out
# The plant, in a session of its own as start_sim starts it.
start_tied setsid sleep 1000
echo "\$started_pid" > "$work/plant.pid"
# The program: it ends a second after it is asked to.
start_tied bash -c 'trap "sleep 1; exit 0" TERM; while :; do sleep 0.1; done'
echo "\$started_pid" > "$work/program.pid"
wait "\$started_pid"
SCRIPT
    # Job control, so that the script is started with Ctrl-C not ignored, as from a terminal.
    set -m
    bash "$work/script.sh" &
    script=$!
    wait_for_file "$work/program.pid"
    sleep 0.2  # the program's trap is set
    kill -INT "$script"
    sleep 0.3
    kill -INT "$script"  # while the program is still closing
    status=0
    wait "$script" || status=$?
    [ "$status" = 130 ] || fail "the script ended with $status, not 130 (Ctrl-C)"
    if alive "$(cat "$work/program.pid")"; then fail "the program was left running"; fi
    if alive "$(cat "$work/plant.pid")"; then fail "the plant was left running after the second Ctrl-C"; fi
    ;;

  sigkill)
    printf '#!/usr/bin/env bash\necho "vorandel-sim ready"\nexec sleep 1000\n' > "$work/fake-sim"
    chmod +x "$work/fake-sim"
    cat > "$work/script.sh" <<SCRIPT
set -euo pipefail
cd "$root"
source scripts/demo-plant.sh
trap_every_way_out
sim_bin="$work/fake-sim"
sockets="$work/sock"
mkdir -p "\$sockets"
start_sim "$work" "$work/sim.log"
echo "\$sim_pid" > "$work/plant.pid"
start_tied setsid sleep 1000 >/dev/null 2>&1
echo "\$started_pid" > "$work/display.pid"
start_tied sleep 1000
echo "\$started_pid" > "$work/program.pid"
wait "\$started_pid"
SCRIPT
    bash "$work/script.sh" &
    script=$!
    wait_for_file "$work/program.pid"
    # Each child has gone past its set-up and runs its command (sleep).
    for name in plant display program; do
      for _ in $(seq 1 100); do
        [ "$(cat "/proc/$(cat "$work/$name.pid")/comm" 2>/dev/null)" = sleep ] && break
        sleep 0.1
      done
    done
    kill -KILL "$script"
    wait "$script" 2>/dev/null || true
    for name in plant display program; do
      wait_gone "$(cat "$work/$name.pid")" || fail "the $name (process $(cat "$work/$name.pid")) outlived the killed script"
    done
    ;;

  printer-started)
    fake_cups
    run_printer_script 3 100
    [ -s "$work/cupsd.pid" ] || fail "no scheduler answered, yet none was started"
    [ "$(cat "$work/lpadmin.calls" 2>/dev/null | tr '\n' ' ')" = "-p Vorandel_PDF -x Vorandel_PDF " ] ||
      fail "the demo's queue was not added and then removed: $(cat "$work/lpadmin.calls" 2>/dev/null)"
    [ "$(cat "$work/queue-at-stop" 2>/dev/null)" = empty ] ||
      fail "the scheduler was not stopped once its queue had emptied: $(cat "$work/queue-at-stop" 2>/dev/null)"
    wait_gone "$(cat "$work/cupsd.pid")" || fail "the scheduler the demo started outlived it"
    grep -q "waiting for the last printouts" "$work/printer.out" || fail "the wait was not announced"
    [ -s "$work/scheduler-folder" ] && [ -d "$(dirname "$(cat "$work/scheduler-folder")")" ] ||
      fail "the scheduler did not say its folder"
    [ ! -e "$(cat "$work/scheduler-folder")" ] || fail "the scheduler's folder $(cat "$work/scheduler-folder") was left"
    ;;

  printer-queue-stuck)
    fake_cups
    run_printer_script 1000000 2
    [ "$(cat "$work/queue-at-stop" 2>/dev/null)" = busy ] || fail "the scheduler was not stopped after the bounded wait"
    wait_gone "$(cat "$work/cupsd.pid")" || fail "the scheduler the demo started outlived it"
    grep -q "still in the queue after 2 s" "$work/printer.out" || fail "the printouts left in the queue were not reported"
    ;;

  printer-stale-folder)
    fake_cups
    export TMPDIR="$work/tmp"
    mkdir -p "$TMPDIR"
    # A demo killed with SIGKILL: its process is gone, its folder and spool are left.
    sleep 0 &
    dead=$!
    wait "$dead"
    stale="$TMPDIR/vorandel-demo-cups.AAAAAA"
    mkdir -p "$stale/spool" "$work/made-spool"
    echo "job" > "$stale/spool/c00001"
    echo "$dead 1" > "$stale/owner"
    echo "$work/made-spool" > "$stale/spool-made"
    # Another demo that still runs, and a scheduler of one from before the owner was written.
    sleep 1000 &
    echo $! > "$work/other-demo.pid"
    disown
    source "$root/scripts/demo-printer.sh"
    running="$TMPDIR/vorandel-demo-cups.BBBBBB"
    mkdir -p "$running/spool"
    echo "$(cat "$work/other-demo.pid") $(process_start "$(cat "$work/other-demo.pid")")" > "$running/owner"
    older="$TMPDIR/vorandel-demo-cups.CCCCCC"
    mkdir -p "$older/conf"
    bash -c 'exec -a "cupsd -c $1/conf/cupsd.conf" sleep 1000' _ "$older" &
    echo $! > "$work/older-cupsd.pid"
    disown
    for _ in $(seq 1 100); do tr '\0' ' ' <"/proc/$(cat "$work/older-cupsd.pid")/cmdline" | grep -q cupsd && break; sleep 0.1; done
    run_printer_script 0 100
    [ ! -e "$stale" ] || fail "the folder of the killed demo was left: $(ls -R "$stale")"
    [ ! -e "$work/made-spool" ] || fail "the spool folder made for the killed demo was left"
    grep -q "removing $stale" "$work/printer.out" || fail "the removal was not said: $(cat "$work/printer.out")"
    [ -e "$running/spool" ] || fail "the folder of a demo still running was removed"
    [ -e "$older/conf" ] || fail "the folder of a scheduler still running was removed"
    [ "$(ls "$TMPDIR" | grep -c vorandel-demo-cups)" = 2 ] || fail "folders left: $(ls "$TMPDIR")"
    ;;

  printer-already-running)
    fake_cups
    touch "$work/system-scheduler"
    run_printer_script 0 100
    if [ -e "$work/cupsd.pid" ]; then fail "a scheduler was started though one ran already"; fi
    [ -e "$work/queue" ] || fail "the demo's queue was not added, or was removed from a scheduler not the demo's"
    ;;

  printer-real-scheduler)
    if [ "$(id -u)" != 0 ] || ! command -v cupsd >/dev/null || [ ! -e /usr/lib/cups/backend/cups-pdf ]; then
      echo "skipped: needs root, cupsd and cups-pdf"
      exit 77
    fi
    # Only a mount namespace keeps cups-pdf off the system's spool folder as the scheduler runs.
    if ! unshare --mount --propagation private true 2>/dev/null; then
      echo "skipped: no mount namespace can be made here"
      exit 77
    fi
    # The folders a scheduler and cups-pdf use on the system, with the mode and owner of each name.
    system_folders() {
      { find /etc/cups /var/spool/cups /var/cache/cups /var/spool/cups-pdf /run/cups \
          -printf '%m %u:%g %p\n' 2>/dev/null || true; } | sort
    }
    system_folders > "$work/before"
    chmod 755 "$work"
    echo "A page of the demo's printer." > "$work/page.txt"
    cat > "$work/script.sh" <<SCRIPT
set -euo pipefail
cd "$root"
source scripts/demo-plant.sh
source scripts/demo-printer.sh
# No scheduler answers here, whatever runs on the system.
export CUPS_SERVER="$work/no-scheduler.sock"
cups_pdf_out="$work/pdf"
trap_every_way_out
start_demo_printer
echo "\$started_pid" > "$work/cupsd.pid"
lp -d Vorandel_PDF -t demo_scripts_page "$work/page.txt"
for _ in \$(seq 1 1200); do
  ls "$work/pdf/"*.pdf >/dev/null 2>&1 && exit 0
  sleep 0.1
done
echo "no PDF file came out in 120 s"
exit 1
SCRIPT
    status=0
    bash "$work/script.sh" >"$work/printer.out" 2>&1 || status=$?
    [ "$status" = 0 ] || fail "the page was not printed (status $status): $(cat "$work/printer.out")"
    [ -s "$work/cupsd.pid" ] || fail "no scheduler was started"
    wait_gone "$(cat "$work/cupsd.pid")" || fail "the scheduler the demo started outlived it"
    system_folders | diff "$work/before" - >"$work/changed" || fail "the system's CUPS folders changed: $(cat "$work/changed")"
    ;;

  port-taken)
    perl -MIO::Socket::INET -e '
      my $socket = IO::Socket::INET->new(LocalAddr => "127.0.0.1", LocalPort => 0, Listen => 1) or die "$!";
      open(my $out, ">", $ARGV[0]) or die "$!";
      print $out $socket->sockport, "\n";
      close $out;
      sleep 1000;' "$work/port" &
    echo "$!" > "$work/listener.pid"
    disown
    wait_for_file "$work/port"
    status=0
    (cd "$root" && source scripts/demo-plant.sh && refuse_if_port_taken "$(cat "$work/port")") \
      >"$work/refusal" 2>&1 || status=$?
    [ "$status" = 1 ] || fail "the script went on (status $status) though the port was taken"
    grep -q "at 127.0.0.1; process $(cat "$work/listener.pid"), perl (perl -MIO::Socket::INET" "$work/refusal" ||
      fail "the refusal does not name the process that holds the port"
    cat "$work/refusal"
    ;;

  second-demo)
    # The demo itself, in a copy of the project whose set-up step stands for a long build: it writes
    # its process id and waits. The port check is left out: this case needs no port 502.
    mkdir -p "$work/root/scripts"
    cp "$root/scripts/demo" "$root/scripts/demo-plant.sh" "$root/scripts/demo-printer.sh" "$work/root/scripts/"
    echo 'refuse_if_port_502_taken() { :; }' >> "$work/root/scripts/demo-plant.sh"
    printf 'echo $$ >> "%s"\nexec sleep 1000\n' "$work/setup.pids" > "$work/root/scripts/setup"
    # start_demo N: starts a demo whose output goes to demo-N.out; its process id in demo-N.pid.
    start_demo() {
      bash "$work/root/scripts/demo" >"$work/demo-$1.out" 2>&1 &
      echo "$!" > "$work/demo-$1.pid"
    }
    # builds N: true when N demos have reached their set-up step.
    builds() { [ -e "$work/setup.pids" ] && [ "$(wc -l < "$work/setup.pids")" -ge "$1" ]; }
    # lock_free: no process holds the demo folder's lock any more. Every process of a demo holds
    # it (its build's session too, which ends its members before itself): free once they are all gone.
    lock="$work/root/build/demo-plant.lock"
    lock_free() { flock -n "$lock" true; }
    # wait_for COMMAND...: true once COMMAND is, within 60 s.
    wait_for() {
      local end=$(( SECONDS + 60 ))
      while [ "$SECONDS" -lt "$end" ]; do "$@" && return 0; sleep 0.1; done
      return 1
    }
    # refused N HOLDER: demo N ended with 1 before any set-up step of its own, naming HOLDER.
    refused() {
      local status=0
      wait "$(cat "$work/demo-$1.pid")" || status=$?
      [ "$status" = 1 ] || fail "demo $1 went on (status $status) though the folder was taken: $(cat "$work/demo-$1.out")"
      grep -q "process $2 (" "$work/demo-$1.out" || fail "demo $1 does not name process $2: $(cat "$work/demo-$1.out")"
    }

    start_demo 1
    wait_for builds 1 || fail "the first demo did not start building"
    start_demo 2
    refused 2 "$(cat "$work/demo-1.pid")"
    builds 2 && fail "the second demo started building too"
    cat "$work/demo-2.out"

    # The first demo killed mid-build: its build ends with it, and lets the folder go.
    kill -KILL "$(cat "$work/demo-1.pid")"
    { wait "$(cat "$work/demo-1.pid")" || true; } 2>/dev/null
    wait_gone "$(head -n 1 "$work/setup.pids")" || fail "the killed demo's build went on"
    wait_for lock_free || fail "the killed demo's processes still hold $lock: $(find /proc/[0-9]*/fd -lname "$lock" 2>/dev/null)"

    start_demo 3
    wait_for builds 2 || fail "no demo started once the first one's processes had ended: $(cat "$work/demo-3.out")"
    kill -KILL "$(cat "$work/demo-3.pid")"
    { wait "$(cat "$work/demo-3.pid")" || true; } 2>/dev/null
    wait_gone "$(tail -n 1 "$work/setup.pids")" || fail "the killed demo's build went on"
    wait_for lock_free || fail "the killed demo's processes still hold $lock"
    ;;

  stopped-while-building)
    # The demo in a copy of the project whose build stands for cmake, ninja and a compiler: the
    # build's shell, a child of it, and one in a process group of its own as ninja starts each
    # compiler. The set-up has nothing to do.
    mkdir -p "$work/root/scripts"
    cp "$root/scripts/demo" "$root/scripts/demo-plant.sh" "$root/scripts/demo-printer.sh" "$work/root/scripts/"
    echo 'refuse_if_port_502_taken() { :; }' >> "$work/root/scripts/demo-plant.sh"
    : > "$work/root/scripts/setup"
    cat > "$work/root/scripts/build" <<BUILD
sleep 1000 &
echo \$! >> "$work/build.pids"
set -m
sleep 1000 &
echo \$! >> "$work/build.pids"
echo \$\$ >> "$work/build.pids"
wait
BUILD
    # Job control, so that the demo is started with Ctrl-C not ignored, as from a terminal.
    set -m
    for signal in INT TERM HUP KILL; do
      rm -f "$work/build.pids"
      bash "$work/root/scripts/demo" >"$work/demo.out" 2>&1 &
      demo=$!
      for _ in $(seq 1 100); do
        [ "$(wc -l 2>/dev/null < "$work/build.pids" || echo 0)" -ge 3 ] && break
        sleep 0.1
      done
      [ "$(wc -l 2>/dev/null < "$work/build.pids" || echo 0)" -ge 3 ] ||
        { fail "the demo did not start building: $(cat "$work/demo.out")"; break; }
      kill "-$signal" "$demo"
      wait_gone "$demo" || fail "the demo did not end on a $signal while it was building"
      kill -KILL "$demo" 2>/dev/null || true
      { wait "$demo" || true; } 2>/dev/null
      for pid in $(cat "$work/build.pids"); do
        wait_gone "$pid" || fail "after a $signal of the demo, process $pid of its build was left running"
        kill -KILL "$pid" 2>/dev/null || true
      done
    done
    ;;

  *)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
[ "$failed" != 0 ] || echo "$case_name: as expected"
exit "$failed"
