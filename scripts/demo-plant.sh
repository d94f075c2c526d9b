# Sourced by the demo scripts: the demo plant's folder and its simulator.
# Needs the build in build/ (scripts/build).

build_dir="$(pwd)/build"
sim_bin="$build_dir/src/sim/vorandel-sim"
tools_dir="$build_dir/src/tools"

# prepare_demo_plant DIR: a fresh copy of demo/ in DIR with its settings pointed at DIR, and the
# work-order files that the department's other software would have made for the simulated
# sterilizers' work orders.
prepare_demo_plant() {
  local dir="$1"
  rm -rf "$dir"
  mkdir -p "$dir/archive" "$dir/qd-archive" "$dir/qd-share"
  cp -r demo/. "$dir/"
  sed "s#@DEMO_DIR@#$dir#g" demo/QUENVAR.INI.in > "$dir/QUENVAR.INI"
  rm -f "$dir/QUENVAR.INI.in"
  "$tools_dir/vorandel-work-orders" "$dir" --orders 300 | tail -n 1
}

# start_sim DIR LOG [vorandel-sim options]: starts the simulator on DIR, waits until it is ready
# and sets sim_pid; stop_sim ends it.
start_sim() {
  local dir="$1" log="$2"
  shift 2
  "$sim_bin" "$dir" "$@" >"$log" 2>&1 &
  sim_pid=$!
  for _ in $(seq 1 100); do
    grep -q "vorandel-sim ready" "$log" && return 0
    if ! kill -0 "$sim_pid" 2>/dev/null; then
      cat "$log" >&2
      echo "vorandel-sim did not start" >&2
      return 1
    fi
    sleep 0.1
  done
  echo "vorandel-sim did not get ready" >&2
  return 1
}

stop_sim() {
  if [ -n "${sim_pid:-}" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=""
  fi
}
