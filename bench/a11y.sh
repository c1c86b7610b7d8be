#!/usr/bin/env bash
# The accessibility tools against peers on the same input, in the same run:
#   the checker (zta11y check --json) over a tagged document of about 1000 pages,
#   which LibreOffice exports from a generated Writer document, against pdfinfo -struct;
#   auto-tagging 1000 pages of text and saving the result in full without object
#   streams (zta11y autotag --full --no-object-streams) against qpdf
#   --object-streams=disable rewriting the same file; the same save with object
#   streams is shown beside it.
# For each: best wall time of the runs with its peak memory, and the ratios ours/peer.
# The aims: the checker at most 2 times pdfinfo, auto-tagging at most 3 times qpdf.
set -uo pipefail
build=${1:?build dir}
ours="$build/tools/zta11y/zta11y"
[[ -x "$ours" ]] || { echo "a11y: $ours not built: not measured"; exit 1; }
[[ -x /usr/bin/time ]] || { echo "a11y: /usr/bin/time missing (Debian package time): not measured"; exit 1; }
for tool in qpdf pdfinfo soffice python3; do
  command -v $tool >/dev/null || { echo "a11y: $tool missing: not measured"; exit 1; }
done
runs=${ZT_BENCH_RUNS:-3}
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

. "$here/best_time.bash"

# measure OUT CMD...: best wall seconds and the peak RSS (KiB) of that run.
measure() { best_time_and_memory a11y "$runs" "$tmp" "$@"; }

report() {
  local what=$1 o_t=$2 o_m=$3 peer=$4 p_t=$5 p_m=$6 aim=$7
  local ratio
  ratio=$(echo "$o_t / $p_t" | bc -l)
  printf 'a11y: %-8s ours %7.3f s %8d KiB   %s %7.3f s %8d KiB   ours/peer: time %.2f (aim <= %s), memory %.2f\n' \
    "$what" "$o_t" "$o_m" "$peer" "$p_t" "$p_m" "$ratio" "$aim" "$(echo "$o_m / $p_m" | bc -l)"
}

python3 "$here/a11y_inputs.py" "$tmp"
# A thousand pages take LibreOffice a while: its start may last up to 15 minutes.
ZT_SOFFICE_TIMEOUT=900 "$here/../scripts/soffice-run" "$tmp/profile" --expect "$tmp/long.pdf" -- \
   --convert-to 'pdf:writer_pdf_Export:{"UseTaggedPDF":{"type":"boolean","value":"true"}}' --outdir "$tmp" \
   "$tmp/long.fodt" || { echo "a11y: LibreOffice made no PDF"; exit 1; }
echo "input: tagged $(qpdf --show-npages "$tmp/long.pdf") pages, $(stat -c %s "$tmp/long.pdf") bytes; text $(qpdf --show-npages "$tmp/text.pdf") pages; best of $runs"

read -r o_t o_m < <(measure "$tmp/none" sh -c '"$0" check "$1" --json > /dev/null' "$ours" "$tmp/long.pdf")
read -r p_t p_m < <(measure "$tmp/none" sh -c 'pdfinfo -struct "$0" > /dev/null' "$tmp/long.pdf")
report check "$o_t" "$o_m" "pdfinfo" "$p_t" "$p_m" 2

read -r o_t o_m < <(measure "$tmp/ours.pdf" "$ours" autotag "$tmp/text.pdf" "$tmp/ours.pdf" --full --no-object-streams)
qpdf --check "$tmp/ours.pdf" > /dev/null 2>&1 || not_measured "a11y: qpdf --check failed on the auto-tagged file"
read -r s_t s_m < <(measure "$tmp/ours-objstm.pdf" "$ours" autotag "$tmp/text.pdf" "$tmp/ours-objstm.pdf" --full)
qpdf --check "$tmp/ours-objstm.pdf" > /dev/null 2>&1 || not_measured "a11y: qpdf --check failed on the auto-tagged file with object streams"
read -r p_t p_m < <(measure "$tmp/qpdf.pdf" qpdf --object-streams=disable "$tmp/text.pdf" "$tmp/qpdf.pdf")
report autotag "$o_t" "$o_m" "qpdf" "$p_t" "$p_m" 3
report objstm "$s_t" "$s_m" "qpdf" "$p_t" "$p_m" "- (object streams, shown only)"
end_bench
