#!/usr/bin/env bash
# Applying redaction marks, scanning for hidden information and the search patterns
# against peer tools on the same input, in the same run, whole process against whole
# process:
# - ztredact apply of pgfmanual.pdf with one mark over the first line of every page,
#   against mutool run applying the same marks with applyRedactions (aim <= 3);
# - ztredact scan of pgfmanual.pdf against pdftotext FILE /dev/null (aim <= 2);
# - ztredact find of each pattern over pgfmanual's text against grep -cP with a like
#   expression (aim <= 2).
# Outputs are checked with qpdf --check. Best wall time with its peak memory, and the
# ratios ours/peer.
set -uo pipefail
source "$(dirname "$0")/best_time.bash"
build=${1:?build dir}
ztredact="$build/tools/ztredact/ztredact"
[[ -x "$ztredact" ]] || { echo "redact_apply: $ztredact not built: not measured"; exit 1; }
for tool in mutool pdftotext qpdf grep hyperfine; do
  command -v $tool >/dev/null || { echo "redact_apply: $tool missing: not measured"; exit 1; }
done
pdf=${ZT_BENCH_REDACT_PDF:-/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf}
runs=${ZT_BENCH_RUNS:-3}
[[ -f "$pdf" ]] || { echo "redact_apply: $pdf missing: not measured"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

measure() { best_time_and_memory redact_apply "$runs" "$tmp" "$@"; }

report() {
  local what=$1 peer=$2 o_t=$3 o_m=$4 p_t=$5 p_m=$6 aim=$7
  printf 'redact_apply: %-9s ours %7.3f s %8d KiB   %s %7.3f s %8d KiB   ours/peer: time %.2f (aim <= %s), memory %.2f\n' \
    "$what" "$o_t" "$o_m" "$peer" "$p_t" "$p_m" "$(echo "$o_t / $p_t" | bc -l)" "$aim" "$(echo "$o_m / $p_m" | bc -l)"
}

checked() { qpdf --check "$1" > /dev/null 2>&1 || not_measured "redact_apply: qpdf --check failed on $1"; }

# One black mark over the top line of every page (page space 60 756 540 776), written by
# mutool so that both sides read the same marks.
cat > "$tmp/mark.js" <<'JS'
var doc = new PDFDocument(scriptArgs[0]);
for (var i = 0; i < doc.countPages(); ++i) {
  var page = doc.loadPage(i);
  var box = page.bound();
  var annot = page.createAnnotation("Redact");
  annot.setRect([60, box[3] - 776, 540, box[3] - 756]);
  annot.getObject().put("IC", [0, 0, 0]);
  annot.update();
}
doc.save(scriptArgs[1]);
JS
cat > "$tmp/apply.js" <<'JS'
var doc = new PDFDocument(scriptArgs[0]);
for (var i = 0; i < doc.countPages(); ++i) doc.loadPage(i).applyRedactions(true);
doc.save(scriptArgs[1]);
JS
echo "input: $pdf ($(stat -c %s "$pdf") bytes)"
mutool run "$tmp/mark.js" "$pdf" "$tmp/marked.pdf" || { echo "redact_apply: marking failed: not measured"; exit 1; }
read -r o_t o_m < <(measure "$tmp/ours.pdf" "$ztredact" apply "$tmp/marked.pdf" "$tmp/ours.pdf")
"$ztredact" apply "$tmp/marked.pdf" "$tmp/ours.pdf" || not_measured "redact_apply: ztredact apply failed"
checked "$tmp/ours.pdf"
read -r p_t p_m < <(measure "$tmp/peer.pdf" mutool run "$tmp/apply.js" "$tmp/marked.pdf" "$tmp/peer.pdf")
report apply mutool "$o_t" "$o_m" "$p_t" "$p_m" 3

read -r o_t o_m < <(measure "$tmp/none" "$ztredact" scan "$pdf")
read -r p_t p_m < <(measure "$tmp/none" pdftotext "$pdf" /dev/null)
report scan pdftotext "$o_t" "$o_m" "$p_t" "$p_m" 2

pdftotext "$pdf" "$tmp/text.txt"
declare -A expression=(
  [phone]='(?<![\w+])(\+?\(?\d[\d .()-]{5,26}\d)(?!\d)'
  [email]='(?<![\w.%+-])[\w.%+-]+@[\w-]+(\.[\w-]+)*\.[A-Za-z]{2,}'
  [card]='(?<!\d)\d(?:[ -]?\d){12,18}(?!\d)'
  [ssn]='(?<!\d)(?!000|666|9)\d{3}[ -]\d{2}[ -]\d{4}(?!\d)'
  [date]='(?<![\w])(\d{1,4}[-./]\d{1,2}[-./]\d{2,4}|[A-Za-z]{3,9}\.? *\d{1,2},? *\d{4})(?!\d)'
)
# Both sides take a few tens of milliseconds, under GNU time's 10 ms steps: the patterns
# are timed by hyperfine (mean of 20 runs after 3 warm-ups), the memory by GNU time. The
# output goes through a pipe: GNU grep stops at its first match when it writes to
# /dev/null. grep -c exits 1 when it counts nothing, which is not a failure here.
for pattern in phone email card ssn date; do
  read -r _ o_m < <(measure "$tmp/none" "$ztredact" find "$pattern" "$tmp/text.txt")
  # grep -c ends with 1 when it counted no line (pgfmanual holds no e-mail address): a run that worked.
  read -r _ p_m < <(measure "$tmp/none" sh -c 'grep -cP "$0" "$1"; [ $? -le 1 ]' "${expression[$pattern]}" "$tmp/text.txt")
  hyperfine -i --output=pipe --warmup 3 --runs 20 --export-json "$tmp/$pattern.json" \
    -n ours "$ztredact find $pattern $tmp/text.txt" -n peer "grep -cP '${expression[$pattern]}' $tmp/text.txt" >/dev/null 2>&1 ||
    { not_measured "redact_apply: hyperfine failed for $pattern"; continue; }
  read -r o_t p_t < <(/usr/bin/python3 -c '
import json, sys
r = {x["command"]: x["mean"] for x in json.load(open(sys.argv[1]))["results"]}
print(r["ours"], r["peer"])' "$tmp/$pattern.json")
  report "$pattern" "grep -cP" "$o_t" "$o_m" "$p_t" "$p_m" 2
done
end_bench
