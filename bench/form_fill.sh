#!/usr/bin/env bash
# Filling in and redrawing a generated 50-page form of 2,200 text fields with number
# formats, 200 of them sums of 10 others (in the calculation order):
#   fill:    the 2,000 other fields set by name and the document saved as an
#            incremental update, in one process, against mutool run doing the same
#            (new PDFDocument, getWidgets, setTextValue, update, incremental save);
#            each of our sets reads the form model and recalculates the 200 sums;
#            the same as one "Fill in" edit each through the engine, as a user fills
#            the fields one after another (each a step of the history, each against
#            the form model the engine keeps for the revision; aim 1.5);
#            the same as one batch of "Fill in" edits through the engine, which sets
#            every value from one reading of the form and recalculates once;
#            after 100 fills, each undone and redone in turn: the time of a step;
#   rebuild: every field's appearance written anew (ztforms rebuild) against
#            qpdf --generate-appearances on the filled form;
#   growth:  what 100 incremental fills of one field add to the file, ours (ztforms
#            set) and mutool's, without and with the form's calculations (the first
#            fill's recalculation stores all 200 sums).
# Best wall time of the runs, ratios ours/peer.
set -uo pipefail
build=${1:?build dir}
filler="$build/bench/bench_form_fill"
ztforms="$build/tools/ztforms/ztforms"
[[ -x "$filler" && -x "$ztforms" ]] || { echo "form_fill: $filler or $ztforms not built: not measured"; exit 1; }
for tool in qpdf mutool python3 bc; do
  command -v "$tool" >/dev/null || { echo "form_fill: $tool missing: not measured"; exit 1; }
done
here=$(cd "$(dirname "$0")" && pwd)
source "$here/best_time.bash"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

python3 "$here/../tools/ztforms/large_form.py" "$tmp/raw.pdf" 50 --sums || { echo "form_fill: the form was not made"; exit 1; }
qpdf --object-streams=generate "$tmp/raw.pdf" "$tmp/form.pdf" || { echo "form_fill: qpdf could not write the form"; exit 1; }
python3 "$here/../tools/ztforms/large_form.py" "$tmp/filled-raw.pdf" 50 --sums --filled &&
  qpdf --object-streams=generate "$tmp/filled-raw.pdf" "$tmp/filled.pdf" || { echo "form_fill: the filled form was not made"; exit 1; }
echo "input: generated form ($(stat -c %s "$tmp/form.pdf") bytes, 50 pages, 2,200 text fields)"

cat > "$tmp/fill.js" <<'JS'
var doc = new PDFDocument(scriptArgs[0]);
var count = 0;
for (var p = 0; p < doc.countPages(); ++p) {
  var widgets = doc.loadPage(p).getWidgets();
  for (var i = 0; i < widgets.length; ++i) {
    var w = widgets[i];
    if (w.getLabel().indexOf("_in") < 0) continue;
    w.setTextValue((count % 97) + "." + (count % 10));
    w.update();
    ++count;
  }
}
doc.save(scriptArgs[1], "incremental");
JS

"$filler" library "$tmp/form.pdf" 50 "$tmp/ours.pdf" || { echo "form_fill: our fill failed"; exit 1; }
mutool run "$tmp/fill.js" "$tmp/form.pdf" "$tmp/theirs.pdf" || { echo "form_fill: mutool's fill failed"; exit 1; }
echo "fill: p0_sum0 ours $("$ztforms" dump "$tmp/ours.pdf" --json | python3 -c 'import json,sys; print([f["value"] for f in json.load(sys.stdin)["fields"] if f["name"]=="p0_sum0"][0])'), qpdf --check $(qpdf --check "$tmp/ours.pdf" >/dev/null 2>&1 && echo passes || echo fails)"
o=$(best_of_three "$filler" library "$tmp/form.pdf" 50 "$tmp/ours.pdf")
m=$(best_of_three mutool run "$tmp/fill.js" "$tmp/form.pdf" "$tmp/theirs.pdf")
e=$(best_of_three "$filler" engine "$tmp/form.pdf" 50 "$tmp/engine.pdf")
printf 'fill: 2,000 fields ours %.3f s, mutool run %.3f s, ratio ours/mutool %.2f; through the engine as one batch %.3f s, ratio engine/mutool %.2f (aim 1.5)\n' \
  "$o" "$m" "$(echo "$o / $m" | bc -l)" "$e" "$(echo "$e / $m" | bc -l)"
"$filler" each "$tmp/form.pdf" 50 "$tmp/each.pdf" >/dev/null || { echo "form_fill: our fill one edit each failed"; exit 1; }
echo "fill one edit each: p0_sum0 ours $("$ztforms" dump "$tmp/each.pdf" --json | python3 -c 'import json,sys; print([f["value"] for f in json.load(sys.stdin)["fields"] if f["name"]=="p0_sum0"][0])'), qpdf --check $(qpdf --check "$tmp/each.pdf" >/dev/null 2>&1 && echo passes || echo fails)"
a=$(best_of_three "$filler" each "$tmp/form.pdf" 50 "$tmp/each.pdf")
m=$(best_of_three mutool run "$tmp/fill.js" "$tmp/form.pdf" "$tmp/theirs.pdf")
printf 'fill one edit each: 2,000 fields through the engine %.3f s, mutool run %.3f s, ratio ours/mutool %.2f (aim 1.5)\n' \
  "$a" "$m" "$(echo "$a / $m" | bc -l)"

steps=$("$filler" undo "$tmp/form.pdf" 50 "$tmp/undone.pdf" 2>&1 >/dev/null | grep -o 'undo .*')
if [[ -n $steps ]]; then
  echo "fill one edit each, then 100 undos and 100 redos (a figure, no peer): $steps"
else
  not_measured "form_fill: the fill with 100 undos and 100 redos failed"
fi

o=$(best_of_five "$ztforms" rebuild "$tmp/filled.pdf" "$tmp/rebuilt.pdf")
q=$(best_of_five qpdf --generate-appearances "$tmp/filled.pdf" "$tmp/generated.pdf")
printf 'rebuild: 2,200 fields ours %.3f s, qpdf --generate-appearances %.3f s, ratio ours/qpdf %.2f (aim 1.5)\n' \
  "$o" "$q" "$(echo "$o / $q" | bc -l)"

ours="$tmp/form.pdf"
theirs="$tmp/form.pdf"
calculated="$tmp/form.pdf"
for i in $(seq 1 100); do
  "$ztforms" set "$ours" p0_in0 "$i" "$tmp/grow-ours-$i.pdf" || break
  mutool run "$here/mutool_set_one.js" "$theirs" "$tmp/grow-theirs-$i.pdf" "$i" 2>/dev/null || break
  mutool run "$here/mutool_set_one_calculated.js" "$calculated" "$tmp/grow-calculated-$i.pdf" "$i" 2>/dev/null || break
  [[ $i -gt 1 ]] && rm -f "$ours" "$theirs" "$calculated"
  ours="$tmp/grow-ours-$i.pdf"
  theirs="$tmp/grow-theirs-$i.pdf"
  calculated="$tmp/grow-calculated-$i.pdf"
done
start=$(stat -c %s "$tmp/form.pdf")
grown() { echo "$(( $(stat -c %s "$1") - start ))"; }
if [[ $ours != "$tmp/grow-ours-100.pdf" ]]; then
  not_measured "form_fill: growth: one of the 100 fills failed (ztforms set, mutool_set_one.js or mutool_set_one_calculated.js)"
else
  printf 'growth: 100 incremental fills add ours %d bytes (%.0f a fill), mutool %d bytes (%.0f a fill), ratio %.2f; mutool with the calculations %d bytes (%.0f a fill), ratio %.2f (aim 1.5)\n' \
    "$(grown "$ours")" "$(echo "$(grown "$ours") / 100" | bc -l)" \
    "$(grown "$theirs")" "$(echo "$(grown "$theirs") / 100" | bc -l)" "$(echo "$(grown "$ours") / $(grown "$theirs")" | bc -l)" \
    "$(grown "$calculated")" "$(echo "$(grown "$calculated") / 100" | bc -l)" "$(echo "$(grown "$ours") / $(grown "$calculated")" | bc -l)"
fi
end_bench
