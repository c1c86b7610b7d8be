#!/usr/bin/env bash
# Converts LibreOffice Writer documents to PDF with their comments exported as PDF
# notes (the PDF export's ExportNotes option), into OUT:
#   export-notes.sh OUT FILE.fodt...
# Runs one conversion at a time per OUT (a lock beside it) with a private LibreOffice
# profile inside OUT, and says so and succeeds without a PDF when LibreOffice
# (libreoffice-writer-nogui, which scripts/install-deps installs) is missing.
set -euo pipefail
out=${1:?output folder}
shift
soffice=$(command -v soffice || true)
if [[ -z "$soffice" ]]; then
  echo "export-notes: soffice is missing, no PDF made"
  exit 0
fi
mkdir -p "$out"
exec 9>"$out.lock"
flock 9
for source in "$@"; do
  pdf="$out/$(basename "${source%.*}").pdf"
  rm -f "$pdf"
  "$soffice" --headless --norestore "-env:UserInstallation=file://$out/profile" \
    --convert-to 'pdf:writer_pdf_Export:{"ExportNotes":{"type":"boolean","value":"true"}}' \
    --outdir "$out" "$source" >/dev/null 2>&1
  [[ -s "$pdf" ]] || { echo "export-notes: LibreOffice made no PDF of $source"; exit 1; }
  echo "export-notes: $pdf"
done
