#!/usr/bin/env bash
# Finding text to redact and adding a batch of marks, through the engine as the window's
# search job and its "Mark for redaction" edit do, against peer tools on the same input,
# in the same run, whole process against whole process:
# - every page of pgfmanual.pdf searched for "the", against pdftotext of the file
#   (aim <= 1.5);
# - 10,000 marks added to pgfmanual.pdf as one batch and the file saved, against qpdf
#   rewriting the file (aim <= 3).
# The marked file is checked with qpdf --check and its marks counted by qpdf --json.
# Best wall time with its peak memory, and the ratios ours/peer. The frames of the window
# while it searches are redact_frames.sh's.
set -uo pipefail
source "$(dirname "$0")/best_time.bash"
build=${1:?build dir}
bench="$build/bench/bench_redact_marks"
[[ -x "$bench" ]] || { echo "redact_marks: $bench not built"; exit 1; }
for tool in pdftotext qpdf /usr/bin/python3; do
  command -v $tool >/dev/null || { echo "redact_marks: $tool missing"; exit 1; }
done
pdf=${ZT_BENCH_REDACT_PDF:-/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf}
runs=${ZT_BENCH_RUNS:-3}
marks=${ZT_BENCH_REDACT_MARKS:-10000}
[[ -f "$pdf" ]] || { echo "redact_marks: $pdf missing"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

measure() { best_time_and_memory redact_marks "$runs" "$tmp" "$@"; }

report() {
  local what=$1 peer=$2 o_t=$3 o_m=$4 p_t=$5 p_m=$6 aim=$7
  printf 'redact_marks: %-6s ours %7.3f s %8d KiB   %s %7.3f s %8d KiB   ours/peer: time %.2f (aim <= %s), memory %.2f\n' \
    "$what" "$o_t" "$o_m" "$peer" "$p_t" "$p_m" "$(echo "$o_t / $p_t" | bc -l)" "$aim" "$(echo "$o_m / $p_m" | bc -l)"
}

echo "input: $pdf ($(stat -c %s "$pdf") bytes, $(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}') pages)"
echo "redact_marks: $(ran "$bench" search "$pdf" the) for \"the\""
read -r o_t o_m < <(measure "$tmp/none" "$bench" search "$pdf" the)
read -r p_t p_m < <(measure "$tmp/none" pdftotext "$pdf" /dev/null)
report search pdftotext "$o_t" "$o_m" "$p_t" "$p_m" 1.5

read -r o_t o_m < <(measure "$tmp/marked.pdf" "$bench" mark "$pdf" "$marks" "$tmp/marked.pdf")
"$bench" mark "$pdf" "$marks" "$tmp/marked.pdf" > /dev/null || not_measured "redact_marks: marking failed"
qpdf --check "$tmp/marked.pdf" > /dev/null 2>&1 || not_measured "redact_marks: qpdf --check failed on the marked file"
found=$(qpdf --json "$tmp/marked.pdf" | /usr/bin/python3 -c '
import json, sys
objects = json.load(sys.stdin)["qpdf"][1]
print(sum(1 for o in objects.values() if isinstance(o, dict) and isinstance(o.get("value"), dict)
          and o["value"].get("/Subtype") == "/Redact"))')
[[ "$found" == "$marks" ]] || not_measured "redact_marks: the saved file holds $found marks, not $marks: failed"
read -r p_t p_m < <(measure "$tmp/peer.pdf" qpdf "$pdf" "$tmp/peer.pdf")
report marks "qpdf" "$o_t" "$o_m" "$p_t" "$p_m" 3
end_bench
