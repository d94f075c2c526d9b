# Sourced by scripts/demo after scripts/demo-plant.sh: the demo's printer, a CUPS queue that writes
# every printout as a PDF file (cups-pdf). Needs root (the scheduler and lpadmin); scripts/setup
# installs CUPS.

demo_queue="Vorandel_PDF"
# cups-pdf reads its configuration from this folder only.
cups_pdf_config_folder=/etc/cups
# Where cups-pdf writes the printouts of a scheduler the demo starts; empty: where the system's
# configuration says (its "Out" setting).
cups_pdf_out=""
# How long the end of the demo waits for its printouts to leave the queue of a scheduler it started.
print_queue_wait_seconds=30

scheduler_answers() { lpstat -r 2>/dev/null | grep -q "scheduler is running"; }

# write_scheduler_folder DIR: DIR as the whole world of a scheduler the demo starts: its
# configuration, queues, drivers, spool, cache, state and socket (DIR/cups.sock), and the
# configuration cups-pdf sees (DIR/etc-cups) with its spool there too. A scheduler started on the
# system's folders changes their modes (/etc/cups, its ssl folder, the spool and the cache become
# 0700) and cups-pdf leaves its spool folder: nothing of it is written there. Its logs go to
# /var/log/cups as the system's do, for a person to read after the demo.
write_scheduler_folder() {
  local dir="$1" folder
  # The filters run as the scheduler's user "lp": they must reach the folders below.
  chmod 755 "$dir"
  for folder in conf conf/ppd spool cache state tmp etc-cups pdf-spool; do mkdir -p "$dir/$folder"; done
  chmod 1777 "$dir/tmp"
  cat > "$dir/conf/cupsd.conf" <<CONF
Listen $dir/cups.sock
Browsing No
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  cat > "$dir/conf/cups-files.conf" <<CONF
ServerRoot $dir/conf
ServerBin /usr/lib/cups
DataDir /usr/share/cups
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/tmp
SystemGroup root
User lp
Group lp
CONF
  # The system's cups-pdf configuration, its spool moved here (and its output when asked).
  local moved=Spool
  [ -z "$cups_pdf_out" ] || moved="Spool|Out"
  {
    echo "Spool $dir/pdf-spool"
    [ -z "$cups_pdf_out" ] || echo "Out $cups_pdf_out"
    sed -E "s/^([[:space:]]*($moved)[[:space:]])/#\\1/" "$cups_pdf_config_folder/cups-pdf.conf" 2>/dev/null || true
  } > "$dir/etc-cups/cups-pdf.conf"
}

# process_start PID: when the process started (clock ticks since boot), to tell it from a later
# process that got the same number; fails when there is no such process.
process_start() {
  local stat
  read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
  stat="${stat##*) }"
  # shellcheck disable=SC2086
  set -- $stat
  echo "${20}"
}

# scheduler_folder_in_use DIR: the demo that made DIR still runs (DIR/owner: its process number and
# start), or a process still names DIR on its command line (a scheduler, or a folder of a demo from
# before the owner was written).
scheduler_folder_in_use() {
  local dir="$1" pid start
  if read -r pid start 2>/dev/null <"$dir/owner" && [ -n "$pid" ] && [ "$(process_start "$pid" 2>/dev/null)" = "$start" ]; then
    return 0
  fi
  # The list is made before grep starts: grep's own command line is not among them.
  grep -qaF -- "$dir" /proc/[0-9]*/cmdline 2>/dev/null
}

# remove_stale_scheduler_folders: removes the scheduler folders (and the spool folder cups-pdf made
# for them) of demos that no longer run: a demo killed with SIGKILL could not remove its own.
remove_stale_scheduler_folders() {
  local dir spool
  for dir in "${TMPDIR:-/tmp}"/vorandel-demo-cups.*; do
    [ -d "$dir" ] && [ ! -L "$dir" ] && [ -O "$dir" ] || continue
    scheduler_folder_in_use "$dir" && continue
    spool=""
    read -r spool 2>/dev/null <"$dir/spool-made" || true
    echo "demo: removing $dir, the print scheduler folder of a demo that no longer runs"
    rm -rf -- "$dir"
    [ -z "$spool" ] || rm -rf -- "$spool"
  done
}

# start_demo_printer: starts a CUPS scheduler of the demo's own when none answers (as a child of
# the script, with no systemd needed, on folders of its own that go with it, stopped with the rest
# of the demo once its queue is empty; CUPS_SERVER points the demo's programs at it), adds the
# queue Vorandel_PDF when it is missing, leaves every other queue alone, and says where the PDF
# files land.
start_demo_printer() {
  remove_stale_scheduler_folders
  if ! scheduler_answers; then
    demo_scheduler_dir="$(mktemp -d -t vorandel-demo-cups.XXXXXX)"
    echo "$$ $(process_start $$)" > "$demo_scheduler_dir/owner"
    write_scheduler_folder "$demo_scheduler_dir"
    # In a session of its own, so that a Ctrl-C does not stop it before the last printouts are out;
    # in a mount namespace of its own, where its cups-pdf finds the configuration above in the
    # place of the system's (the view goes with the scheduler however it ends).
    cups_pdf_spool_made=""
    if unshare --mount --propagation private true 2>/dev/null; then
      start_tied setsid unshare --mount --propagation private \
        sh -c 'mount --bind "$1" "$2" && shift 2 && exec cupsd -f -c "$1" -s "$2"' demo-cupsd \
        "$demo_scheduler_dir/etc-cups" "$cups_pdf_config_folder" \
        "$demo_scheduler_dir/conf/cupsd.conf" "$demo_scheduler_dir/conf/cups-files.conf"
    else
      # No mount namespace here (a container's root is no mount of its own): cups-pdf takes the
      # system's configuration, and the spool folder it makes there goes with the scheduler.
      local spool
      spool="$(sed -n 's/^Spool[[:space:]]\+//p' "$cups_pdf_config_folder/cups-pdf.conf" 2>/dev/null | tail -n 1)"
      [ -n "$spool" ] || spool=/var/spool/cups-pdf/SPOOL
      [ -e "$spool" ] || { cups_pdf_spool_made="$spool" && echo "$spool" > "$demo_scheduler_dir/spool-made"; }
      start_tied setsid cupsd -f -c "$demo_scheduler_dir/conf/cupsd.conf" -s "$demo_scheduler_dir/conf/cups-files.conf"
    fi
    before_stop[$started_pid]=empty_demo_queue
    after_stop[$started_pid]=remove_scheduler_folder
    export CUPS_SERVER="$demo_scheduler_dir/cups.sock"
    demo_queue_added=""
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
  local out="$cups_pdf_out"
  [ -n "$out" ] || out="$(sed -n 's/^Out[[:space:]]\+//p' "$cups_pdf_config_folder/cups-pdf.conf" 2>/dev/null | tail -n 1)"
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

# remove_scheduler_folder: after a scheduler the demo started has stopped: removes its folder, and
# the demo's programs talk to the system's scheduler again.
remove_scheduler_folder() {
  [ -z "${demo_scheduler_dir:-}" ] || rm -rf -- "$demo_scheduler_dir"
  demo_scheduler_dir=""
  [ -z "${cups_pdf_spool_made:-}" ] || rm -rf -- "$cups_pdf_spool_made"
  cups_pdf_spool_made=""
  unset CUPS_SERVER
}
