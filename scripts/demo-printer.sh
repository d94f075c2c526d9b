# Sourced by scripts/demo after scripts/demo-plant.sh: the demo's printer, a CUPS queue that writes
# every printout as a PDF file (cups-pdf). Needs root (the scheduler and lpadmin); scripts/setup
# installs CUPS.

demo_queue="Vorandel_PDF"
# The folder of the scheduler's socket, which the scheduler expects to exist.
cups_run_dir=/run/cups
# What else a scheduler writes: its queues, their drivers, its cache and spool. Of these, a
# scheduler the demo started leaves nothing behind that was not there before it. Its logs
# (/var/log/cups) stay, for a person to read after the demo.
cups_state=(/etc/cups/printers.conf /etc/cups/printers.conf.O /etc/cups/classes.conf /etc/cups/classes.conf.O
  /etc/cups/subscriptions.conf /etc/cups/subscriptions.conf.O /etc/cups/ppd /var/cache/cups /var/spool/cups)
# How long the end of the demo waits for its printouts to leave the queue of a scheduler it started.
print_queue_wait_seconds=30

scheduler_answers() { lpstat -r 2>/dev/null | grep -q "scheduler is running"; }

# scheduler_names: every name under the folders and files a scheduler writes, one a line.
scheduler_names() { { find "$cups_run_dir" "${cups_state[@]}" 2>/dev/null || true; } | sort; }

# start_demo_printer: starts the CUPS scheduler when none answers (as a child of the script, with no
# systemd needed, stopped with the rest of the demo once its queue is empty, and then its queue and
# every file it made removed), adds the queue Vorandel_PDF when it is missing, leaves every other
# queue alone, and says where the PDF files land.
start_demo_printer() {
  if ! scheduler_answers; then
    names_before_scheduler="$(scheduler_names)"
    mkdir -p "$cups_run_dir"
    # In a session of its own, so that a Ctrl-C does not stop it before the last printouts are out.
    start_tied setsid cupsd -f
    before_stop[$started_pid]=empty_demo_queue
    after_stop[$started_pid]=remove_scheduler_files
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
    demo_queue_added=yes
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
      echo "demo: printouts still in the queue after $print_queue_wait_seconds s; they are dropped with the demo's scheduler" >&2
      return 1
    fi
    if [ -z "$said" ]; then
      echo "demo: waiting for the last printouts to leave the print queue (at most $print_queue_wait_seconds s)"
      said=yes
    fi
    sleep 0.2
  done
}

# empty_demo_queue: before a scheduler the demo started stops: waits for the demo's last printouts,
# then removes the queue when the demo added it.
empty_demo_queue() {
  wait_for_print_queue || true
  if [ -n "${demo_queue_added:-}" ] && ! lpadmin -x "$demo_queue" 2>/dev/null; then
    echo "demo: the queue $demo_queue could not be removed" >&2
  fi
}

# remove_scheduler_files: after a scheduler the demo started has stopped: removes every name it
# made (see cups_state; its socket and pid under $cups_run_dir, that folder too when the demo made
# it).
remove_scheduler_files() {
  local name
  comm -13 <(printf '%s\n' "$names_before_scheduler") <(scheduler_names) | sort -r |
    while IFS= read -r name; do
      rm -rf -- "$name"
    done
}
