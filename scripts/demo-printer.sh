# Sourced by scripts/demo after scripts/demo-plant.sh: the demo's printer, a CUPS queue that writes
# every printout as a PDF file (cups-pdf). Needs root (the scheduler and lpadmin); scripts/setup
# installs CUPS.

demo_queue="Vorandel_PDF"
# The folder of the scheduler's socket, which the scheduler expects to exist.
cups_run_dir=/run/cups
# How long the end of the demo waits for its printouts to leave the queue of a scheduler it started.
print_queue_wait_seconds=30

scheduler_answers() { lpstat -r 2>/dev/null | grep -q "scheduler is running"; }

# start_demo_printer: starts the CUPS scheduler when none answers (as a child of the script, with no
# systemd needed, stopped with the rest of the demo once its queue is empty), adds the queue
# Vorandel_PDF when it is missing, leaves every other queue alone, and says where the PDF files land.
start_demo_printer() {
  if ! scheduler_answers; then
    mkdir -p "$cups_run_dir"
    # In a session of its own, so that a Ctrl-C does not stop it before the last printouts are out.
    start_tied setsid cupsd -f
    before_stop[$started_pid]=wait_for_print_queue
    local _
    for _ in $(seq 1 100); do
      scheduler_answers && break
      sleep 0.1
    done
    if ! scheduler_answers; then
      echo "demo: the CUPS scheduler did not start" >&2
      return 1
    fi
  fi

  if ! lpstat -v "$demo_queue" >/dev/null 2>&1; then
    # pdftocairo keeps the text of the printouts searchable through the PostScript step. CUPS warns
    # that printer drivers are deprecated: true, and nothing the demo can change.
    lpadmin -p "$demo_queue" -E -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd \
      -o pdftops-renderer-default=pdftocairo -D "Vorandel demo printouts (PDF)" 2>&1 |
      { grep -v "Printer drivers are deprecated" || true; } >&2
    lpstat -v "$demo_queue" >/dev/null 2>&1 || return 1
  fi

  # cups-pdf writes into its "Out" folder (default ${HOME}/PDF of the user who printed).
  local out
  out="$(sed -n 's/^Out[[:space:]]\+//p' /etc/cups/cups-pdf.conf 2>/dev/null | tail -n 1)"
  [ -n "$out" ] || out='${HOME}/PDF'
  out="${out//\$\{HOME\}/$HOME}"
  out="${out//\$\{USER\}/$(id -un)}"
  echo "demo: the queue $demo_queue prints every printout as a PDF file into $out"
}

# wait_for_print_queue: waits until the scheduler has no job left (at most print_queue_wait_seconds),
# so that no printout of the demo stays behind in the spool.
wait_for_print_queue() {
  local said="" until=$(( SECONDS + print_queue_wait_seconds ))
  while [ -n "$(lpstat -o 2>/dev/null)" ]; do
    if [ "$SECONDS" -ge "$until" ]; then
      echo "demo: printouts still in the queue after $print_queue_wait_seconds s; the scheduler prints them when it next starts" >&2
      return 1
    fi
    if [ -z "$said" ]; then
      echo "demo: waiting for the last printouts to leave the print queue (at most $print_queue_wait_seconds s)"
      said=yes
    fi
    sleep 0.2
  done
}
