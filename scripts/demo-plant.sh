# Sourced by the demo scripts: the demo plant's folder, its simulator, and the clean-up of
# everything a script started. Needs the build in build/ (scripts/build).

build_dir="$(pwd)/build"
sim_bin="$build_dir/src/sim/vorandel-sim"
tools_dir="$build_dir/src/tools"

# Work orders each run of a kept demo folder may number before the next run's begin.
orders_per_run=1000
# Days of earlier cycles a new demo folder's archive starts with.
earlier_days=3

# prepare_demo_plant DIR [fresh]: DIR as the program's installation folder: the files of demo/ with
# the settings pointed at DIR, the archive folders, and the work-order files that the department's
# other software would have made for the simulated sterilizers' next work orders. A new DIR's archive
# starts with the cycles its machines ran in the days before (vorandel-archive-gen), so that the
# statistics and searches have something to show at once. A DIR of an earlier run keeps its archive
# and goes on numbering work orders where that run left off; with "fresh" it starts over. Sets
# first_order (the number of the machines' first work order in this run) and
# sockets (the simulator's socket folder, inside DIR).
prepare_demo_plant() {
  local dir="$1" fresh="${2:-}"
  if [ "$fresh" = fresh ]; then
    rm -rf "$dir"
  fi
  local new=""
  [ -d "$dir/archive" ] || new=yes
  mkdir -p "$dir/archive" "$dir/qd-archive" "$dir/qd-share"
  for file in demo/*; do
    case "$(basename "$file")" in
      *.in) ;;
      PREFERENCES.INI) [ -e "$dir/PREFERENCES.INI" ] || cp "$file" "$dir/" ;;  # the printers chosen
      *) cp "$file" "$dir/" ;;
    esac
  done
  sed "s#@DEMO_DIR@#$dir#g" demo/QUENVAR.INI.in > "$dir/QUENVAR.INI"
  sed "s#@DEMO_DIR@#$dir#g" demo/INSTALLATION.INI.in > "$dir/INSTALLATION.INI"
  if [ -n "$new" ]; then
    echo "demo: the archive starts with $earlier_days days of earlier cycles:"
    run_tied "$tools_dir/vorandel-archive-gen" "$dir" --plant --force --days "$earlier_days"
  fi

  first_order=1
  if [ -s "$dir/next-work-order" ]; then
    first_order="$(cat "$dir/next-work-order")"
  fi
  # Taken before the run, so that a run stopped in any way leaves its numbers behind it.
  echo $(( first_order + orders_per_run )) > "$dir/next-work-order"

  sockets="$dir/sock"
  mkdir -p "$sockets"
  chmod 700 "$sockets"
  # The program started from DIR finds the plant there too.
  export VORANDEL_LINK_SOCKET_DIR="$sockets"

  run_tied "$tools_dir/vorandel-work-orders" "$dir" --orders 300 --first-work-order "$first_order" \
    >"$dir/vorandel-work-orders.log"
  tail -n 1 "$dir/vorandel-work-orders.log"
}

# demo_statistics DIR: a statistics run of each family over DIR's archive with no criteria, as the
# statistics windows start one: the number of work orders found, then every grid.
demo_statistics() {
  local dir="$1" family output
  for family in sterilizers washers; do
    if ! output="$("$tools_dir/vorandel-stats" --app-dir "$dir" $([ "$family" = washers ] && echo --washers))"; then
      echo "demo: the statistics of the $family did not run" >&2
      return 1
    fi
    echo "demo: statistics of the $family: $(grep -c '^J' <<<"$output") work orders"
    grep -v '^J' <<<"$output" | sed 's/^/  /'
  done
}

# lock_demo_folder DIR: ends the script at once when another demo runs on DIR, naming its process;
# otherwise DIR is this script's until it ends, however it ends (a lock on DIR.lock, which the
# kernel lets go with the last process that holds it open; beside DIR, so that --fresh leaves it).
lock_demo_folder() {
  local dir="$1" lock="$1.lock" holder="" holders="" fd pid _
  mkdir -p "$(dirname "$dir")"
  exec {demo_lock_fd}<>"$lock"
  if flock -n "$demo_lock_fd"; then
    echo "$$" > "$lock"
    return 0
  fi
  exec {demo_lock_fd}>&-
  # The demo writes its process id as soon as it has the lock. One that has ended may have left
  # processes it started holding the lock (a build, say): those are named then.
  for _ in $(seq 1 50); do
    holder="$(cat "$lock" 2>/dev/null || true)"
    [ -n "$holder" ] && kill -0 "$holder" 2>/dev/null && break
    holder=""
    sleep 0.02
  done
  if [ -n "$holder" ]; then
    holders="$holder"
  else
    for fd in $(find /proc/[0-9]*/fd -lname "$lock" 2>/dev/null); do
      pid="${fd#/proc/}"
      holders+=" ${pid%%/*}"
    done
  fi
  echo "demo: another demo runs on $dir (it holds $lock):" >&2
  for pid in $holders; do
    echo "      process $pid ($(tr '\0\n' '  ' <"/proc/$pid/cmdline" 2>/dev/null | sed 's/ *$//'))" >&2
  done
  echo "      Stop it first (kill PROCESS-ID): two demos cannot share the build and the demo folder." >&2
  exit 1
}

# port_listeners PORT: one line for each socket listening on TCP port PORT: its address, then the
# processes that hold it (process id, name and command line), so that a person can stop them.
port_listeners() {
  local port hex inode address holders fd pid
  port="$(printf '%04X' "$1")"
  awk -v port="$port" '$4 == "0A" { n = split($2, at, ":"); if (at[n] == port) print at[1], $10 }' \
    /proc/net/tcp /proc/net/tcp6 2>/dev/null |
    while read -r hex inode; do
      if [ "${#hex}" = 8 ]; then
        address="$(printf '%d.%d.%d.%d' "0x${hex:6:2}" "0x${hex:4:2}" "0x${hex:2:2}" "0x${hex:0:2}")"
      else
        address="an IPv6 address"
      fi
      holders=""
      for fd in $(find /proc/[0-9]*/fd -lname "socket:\[$inode\]" 2>/dev/null); do
        pid="${fd#/proc/}"
        pid="${pid%%/*}"
        holders+="; process $pid, $(cat "/proc/$pid/comm" 2>/dev/null) ($(tr '\0\n' '  ' <"/proc/$pid/cmdline" 2>/dev/null | sed 's/ *$//'))"
      done
      echo "$address${holders:-; held by a process this user cannot see}"
    done
}

# refuse_if_port_taken PORT: ends the script at once when something already listens on TCP port
# PORT, naming what holds it.
refuse_if_port_taken() {
  local listeners
  listeners="$(port_listeners "$1")"
  if [ -n "$listeners" ]; then
    echo "demo: port $1 is taken on this machine: another demo, a test or a Modbus server listens there:" >&2
    sed 's/^/      at /' <<<"$listeners" >&2
    echo "      Stop it first (kill PROCESS-ID); the network-attached sterilizer needs that port." >&2
    exit 1
  fi
}

# refuse_if_port_502_taken: ends the script at once when another plant (another demo, a test or a
# Modbus server) already listens on port 502, where the network-attached sterilizer must be served.
refuse_if_port_502_taken() {
  refuse_if_port_taken 502
  if [ "$(id -u)" -ne 0 ]; then
    echo "demo: the network-attached sterilizer is served on Modbus TCP port 502, which needs root." >&2
    exit 1
  fi
}

# start_sim DIR LOG [vorandel-sim options]: starts the simulator on DIR with its sockets and its PCD
# line (the COM1 of DIR's INSTALLATION.INI) in DIR's socket folder, waits until it is ready and
# sets sim_pid (stop_started ends it).
start_sim() {
  local dir="$1" log="$2"
  shift 2
  : > "$log"
  # In a session of its own: a Ctrl-C reaches the script, which ends the program before the plant.
  start_tied setsid "$sim_bin" "$dir" --socket-dir "$sockets" --pcd-line "COM1=$sockets/COM1" "$@" >"$log" 2>&1
  sim_pid=$started_pid
  for _ in $(seq 1 100); do
    grep -q "vorandel-sim ready" "$log" && return 0
    if ! kill -0 "$sim_pid" 2>/dev/null; then
      wait "$sim_pid" 2>/dev/null || true
      sim_pid=""
      cat "$log" >&2
      if grep -q "port 502" "$log"; then
        echo "demo: vorandel-sim could not take port 502 (see above): another plant serves it." >&2
      else
        echo "demo: vorandel-sim did not start" >&2
      fi
      return 1
    fi
    sleep 0.1
  done
  echo "demo: vorandel-sim did not get ready" >&2
  return 1
}

# stop_pid PID: asks the process to end the normal way and waits for it (at most 40 s, then it is
# killed).
stop_pid() {
  local pid="$1"
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 400); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# Every process a script starts is listed here; stop_started ends them, the last started first,
# each after the command that before_stop names for it, if any (e.g. a wait until a queue is
# empty), and before the one that after_stop names (e.g. the removal of the files it made).
started_pids=()
declare -gA before_stop=()
declare -gA after_stop=()
stop_started() {
  local i pid
  for (( i = ${#started_pids[@]} - 1; i >= 0; i-- )); do
    pid="${started_pids[$i]}"
    if [ -n "${before_stop[$pid]:-}" ]; then
      ${before_stop[$pid]} || true
    fi
    stop_pid "$pid"
    if [ -n "${after_stop[$pid]:-}" ]; then
      ${after_stop[$pid]} || true
    fi
  done
  started_pids=()
  before_stop=()
  after_stop=()
}

# start_tied COMMAND [ARGUMENTS...]: starts COMMAND in the background and lists it in started_pids
# (its id in started_pid). It gets a SIGTERM when the script's shell ends in a way no trap sees
# (SIGKILL), so that nothing the script started is left behind, holding port 502.
start_tied() {
  setpriv --pdeathsig TERM -- "$@" &
  started_pid=$!
  started_pids+=("$started_pid")
}

# session_leader COMMAND [ARGUMENTS...]: run by a shell that leads a session of its own: runs
# COMMAND and waits for it. A TERM (from stop_pid, or from the kernel when the script was killed)
# ends every process of the session, those in process groups of their own too (a build's
# compilers), and returns only once they have all gone: within 20 s, then they are killed.
session_leader() {
  local members=()
  # session_members: the processes of this shell's session but the shell, in `members`; no
  # subshell, which would be one of them.
  session_members() {
    local stat fields
    members=()
    for stat in /proc/[0-9]*/stat; do
      [ "$stat" = "/proc/$$/stat" ] && continue
      read -r fields 2>/dev/null <"$stat" || continue
      fields=(${fields##*) })
      [ "${fields[3]}" = "$$" ] && [ "${fields[0]}" != Z ] && members+=("${stat//[!0-9]/}")
    done
  }
  end_session() {
    trap '' TERM
    local pid _
    session_members
    for pid in "${members[@]}"; do kill -TERM "$pid" 2>/dev/null; done
    for _ in $(seq 1 200); do
      session_members
      [ "${#members[@]}" = 0 ] && break
      sleep 0.1
    done
    for pid in "${members[@]}"; do kill -KILL "$pid" 2>/dev/null; done
    wait
    exit 143
  }
  trap end_session TERM
  "$@" &
  wait "$!"
}

# run_tied COMMAND [ARGUMENTS...]: runs COMMAND tied to the script (start_tied) and waits for it: a
# script killed meanwhile leaves it no time to go on writing in the demo folder, or holding its lock.
run_tied() {
  start_tied "$@"
  local pid=$started_pid status=0
  wait "$pid" || status=$?
  # Ended: its number may soon be another process's.
  unset 'started_pids[-1]'
  return "$status"
}

# run_in_session COMMAND [ARGUMENTS...]: runs COMMAND in a session of its own, tied to the script,
# and waits for it; every way out of the script ends everything COMMAND started (a build of a
# minute goes no further).
run_in_session() {
  run_tied setsid bash -c "$(declare -f session_leader); session_leader \"\$@\"" session-leader "$@"
}

# Every way out of the script (its end, an error, Ctrl-C, a kill or a closed terminal) stops what it
# started. A second Ctrl-C while the program closes must not cut the stopping short: the simulator
# would be left holding port 502.
trap_every_way_out() {
  trap 'trap "" INT TERM HUP; stop_started' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP
}
