#!/usr/bin/env bash
# The office and web export of a whole document against peers on the same input, in
# the same run: ztexport docx, pptx, html and rtf of texlive's xyguide.pdf (16 pages,
# two columns, diagrams) each against pdftotext -layout of the file and against
# LibreOffice's own PDF import writing the same format (soffice --infilter
# writer_pdf_import, impress_pdf_import for PPTX, through scripts/soffice-run like the
# tests; a profile of its own, started once before so that its first start is not counted).
# Best wall time of the runs with its peak memory, and the ratios ours/peer.
set -uo pipefail
source "$(dirname "$0")/best_time.bash"
build=${1:?build dir}
ours="$build/tools/ztexport/ztexport"
[[ -x "$ours" ]] || { echo "office_export: $ours not built: not measured"; exit 1; }
[[ -x /usr/bin/time ]] || { echo "office_export: /usr/bin/time missing (Debian package time): not measured"; exit 1; }
for tool in pdftotext soffice; do
  command -v $tool >/dev/null || { echo "office_export: $tool missing: not measured"; exit 1; }
done
pdf=${ZT_BENCH_OFFICE_PDF:-/usr/share/doc/texlive-doc/generic/xypic/xyguide.pdf}
[[ -f "$pdf" ]] || { echo "office_export: $pdf missing: not measured"; exit 1; }
runs=${ZT_BENCH_RUNS:-3}
office_runs=${ZT_BENCH_OFFICE_RUNS:-1}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp "$pdf" "$tmp/input.pdf"
soffice_run="$(dirname "$0")/../scripts/soffice-run"
profile="$tmp/profile"
"$soffice_run" "$profile" --expect "$tmp/warm/input.docx" -- --infilter=writer_pdf_import --convert-to docx \
  --outdir "$tmp/warm" "$tmp/input.pdf" >/dev/null ||
  { echo "office_export: LibreOffice failed on its first start: not measured"; exit 1; }

echo "input: $pdf ($(pdfinfo "$pdf" 2>/dev/null | awk '/^Pages:/ {print $2}') pages, $(stat -c %s "$pdf") bytes)"
read -r l_t l_m < <(best_time_and_memory office_export "$runs" "$tmp" "$tmp/layout.txt" pdftotext -layout "$tmp/input.pdf" "$tmp/layout.txt")
for fmt in docx pptx html rtf; do
  filter=writer_pdf_import
  [[ $fmt == pptx ]] && filter=impress_pdf_import
  read -r o_t o_m < <(best_time_and_memory office_export "$runs" "$tmp" "$tmp/ours.$fmt" "$ours" "$fmt" "$tmp/input.pdf" "$tmp/ours.$fmt")
  read -r p_t p_m < <(best_time_and_memory office_export "$office_runs" "$tmp" "$tmp/peer/input.$fmt" \
    "$soffice_run" "$profile" --expect "$tmp/peer/input.$fmt" -- --infilter="$filter" --convert-to "$fmt" --outdir "$tmp/peer" "$tmp/input.pdf")
  printf 'office_export: %-4s ours %7.3f s %8d KiB   pdftotext -layout %7.3f s   LibreOffice import %7.3f s %8d KiB   ours/pdftotext %.2f   ours/LibreOffice %.3f\n' \
    "$fmt" "$o_t" "$o_m" "$l_t" "$p_t" "$p_m" "$(echo "$o_t / $l_t" | bc -l)" "$(echo "$o_t / $p_t" | bc -l)"
done
end_bench
