#!/usr/bin/env bash
# The form field model of a generated 50-page form with 2,000 fields (text fields
# with number formats, check boxes, radio groups, lists, combo boxes and push
# buttons, in object streams): ztforms dump --json against qpdf --json
# --json-key=acroform on the same file in the same run, best wall time of the runs
# and the ratio ours/qpdf; then one read of the model alone, inside the process.
set -uo pipefail
build=${1:?build dir}
ours="$build/tools/ztforms/ztforms"
reader="$build/bench/bench_forms"
[[ -x "$ours" ]] || { echo "forms: $ours not built: not measured"; exit 1; }
command -v qpdf >/dev/null || { echo "forms: qpdf missing: not measured"; exit 1; }
command -v python3 >/dev/null || { echo "forms: python3 missing: not measured"; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
source "$here/best_time.bash"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

python3 "$here/../tools/ztforms/large_form.py" "$tmp/raw.pdf" 50
qpdf --object-streams=generate "$tmp/raw.pdf" "$tmp/form.pdf" || { echo "forms: qpdf could not write the form"; exit 1; }
pdf="$tmp/form.pdf"
echo "input: generated form ($(stat -c %s "$pdf") bytes, $(qpdf --show-npages "$pdf") pages)"

"$ours" dump "$pdf" --json > "$tmp/ours.json"
qpdf --json --json-key=acroform "$pdf" > "$tmp/qpdf.json"
echo "forms: fields ours $(python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))["fields"]))' "$tmp/ours.json"), widgets qpdf $(python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))["acroform"]["fields"]))' "$tmp/qpdf.json")"

o=$(best_of_five "$ours" dump "$pdf" --json)
q=$(best_of_five qpdf --json --json-key=acroform "$pdf")
printf 'forms: dump ours %.3f s, qpdf --json --json-key=acroform %.3f s, ratio ours/qpdf %.2f\n' \
  "$o" "$q" "$(echo "$o / $q" | bc -l)"
if [[ -x "$reader" ]]; then
  echo "forms: read_form alone: $(ran "$reader" "$pdf" 20)"
else
  not_measured "forms: $reader not built"
fi
end_bench
