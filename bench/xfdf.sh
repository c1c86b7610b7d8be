#!/usr/bin/env bash
# Form data import: ztxfdf import of an XFDF file of 10,000 comments on one page against
# the same comments spread over 100 pages (ratio one/spread), and of a 2,000-field form
# filled from XFDF against pdftk fill_form on the same files (ratio ours/theirs), in the
# same run, best of three. Every output passes qpdf --check.
set -uo pipefail
build=${1:?build dir}
ours="$build/tools/ztxfdf/ztxfdf"
[[ -x "$ours" ]] || { echo "xfdf: $ours not built: not measured"; exit 1; }
for tool in /usr/bin/time pdftk qpdf python3; do
  command -v "$tool" >/dev/null || { echo "xfdf: $tool missing: not measured"; exit 1; }
done
tmp=$(mktemp -d)
source "$(dirname "$0")/best_time.bash"
trap 'rm -rf "$tmp"' EXIT
python3 "$(dirname "$0")/xfdf_inputs.py" "$tmp" "${ZT_BENCH_XFDF_COMMENTS:-10000}"

check() {
  qpdf --check "$1" > "$tmp/check.txt" 2>&1 || not_measured "xfdf: qpdf --check failed on $2: $(tail -n 2 "$tmp/check.txt")"
}
read -r one _ < <(best_time_and_memory one 3 "$tmp" "$tmp/one-out.pdf" "$ours" import "$tmp/one.pdf" "$tmp/one.xfdf" "$tmp/one-out.pdf")
check "$tmp/one-out.pdf" "comments on one page"
read -r spread _ < <(best_time_and_memory spread 3 "$tmp" "$tmp/spread-out.pdf" "$ours" import "$tmp/hundred.pdf" "$tmp/hundred.xfdf" "$tmp/spread-out.pdf")
check "$tmp/spread-out.pdf" "comments over 100 pages"
printf 'xfdf: comments on one page %s s, over 100 pages %s s, ratio %.2f (aim <= 2)\n' "$one" "$spread" "$(echo "$one / $spread" | bc -l)"
read -r fill _ < <(best_time_and_memory fill 3 "$tmp" "$tmp/fill-out.pdf" "$ours" import "$tmp/form.pdf" "$tmp/fill.xfdf" "$tmp/fill-out.pdf")
check "$tmp/fill-out.pdf" "filled form"
read -r pdftk _ < <(best_time_and_memory pdftk 3 "$tmp" "$tmp/pdftk-out.pdf" pdftk "$tmp/form.pdf" fill_form "$tmp/fill.xfdf" output "$tmp/pdftk-out.pdf")
printf 'xfdf: 2,000 fields from XFDF %s s, pdftk fill_form %s s, ratio %.2f (aim <= 1)\n' "$fill" "$pdftk" "$(echo "$fill / $pdftk" | bc -l)"
end_bench
