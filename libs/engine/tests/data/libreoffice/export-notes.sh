#!/usr/bin/env bash
# Converts LibreOffice Writer documents to PDF with their comments exported as PDF
# notes (the PDF export's ExportNotes option), into OUT:
#   export-notes.sh OUT FILE.fodt...
# Runs one conversion at a time per OUT (a lock beside it) with a private LibreOffice
# profile inside OUT, through scripts/soffice-run (which prints LibreOffice's output
# when it fails). LibreOffice (libreoffice-writer-nogui, which scripts/install-deps
# installs) is required.
set -euo pipefail
out=${1:?output folder}
shift
here=$(cd "$(dirname "$0")" && pwd)
soffice_run=$here/../../../../../scripts/soffice-run
mkdir -p "$out"
exec 9>"$out.lock"
flock 9
for source in "$@"; do
  pdf="$out/$(basename "${source%.*}").pdf"
  rm -f "$pdf"
  "$soffice_run" "$out/profile" --expect "$pdf" -- \
    --convert-to 'pdf:writer_pdf_Export:{"ExportNotes":{"type":"boolean","value":"true"}}' \
    --outdir "$out" "$source"
  echo "export-notes: $pdf"
done
