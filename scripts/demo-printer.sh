#!/usr/bin/env bash
# The demo's printer: a CUPS queue that writes every printout as a PDF file (cups-pdf).
# Starts the CUPS scheduler as a plain process when none answers (no systemd needed), adds the
# queue "Vorandel_PDF" when it is missing, leaves every other queue alone, and prints the folder
# where the PDF files land. Needs root (the scheduler and lpadmin); scripts/setup installs CUPS.
set -euo pipefail

queue="Vorandel_PDF"
model="lsb/usr/cups-pdf/CUPS-PDF_opt.ppd"

scheduler_answers() { lpstat -r 2>/dev/null | grep -q "scheduler is running"; }

if ! scheduler_answers; then
  mkdir -p /run/cups
  cupsd
  for _ in $(seq 1 100); do
    scheduler_answers && break
    sleep 0.1
  done
  if ! scheduler_answers; then
    echo "demo-printer: the CUPS scheduler did not start" >&2
    exit 1
  fi
fi

if ! lpstat -v "$queue" >/dev/null 2>&1; then
  # pdftocairo keeps the text of the printouts searchable through the PostScript step.
  lpadmin -p "$queue" -E -v cups-pdf:/ -m "$model" -o pdftops-renderer-default=pdftocairo \
    -D "Vorandel demo printouts (PDF)"
fi

# cups-pdf writes into its "Out" folder (default ${HOME}/PDF of the user who printed).
out="$(sed -n 's/^Out[[:space:]]\+//p' /etc/cups/cups-pdf.conf 2>/dev/null | tail -n 1)"
[ -n "$out" ] || out='${HOME}/PDF'
out="${out//\$\{HOME\}/$HOME}"
out="${out//\$\{USER\}/$(id -un)}"
echo "demo-printer: queue $queue prints PDF files into $out"
