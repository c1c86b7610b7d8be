#!/usr/bin/env bash
# The comment layer against MuPDF on the same files in the same run, best of five each:
#   1,000 highlights in one batch edit and the saved      vs  a mutool run script that adds
#   bytes (incremental), after opening paper.pdf              them and saves incrementally,
#                                                             timed inside it after opening
#   opening hyperref.pdf (22,000 links) and its comment   vs  a mutool run walk of every
#   and link lists                                            page's annotations and links,
#                                                             timed inside it from the open
#   opening pgfmanual.pdf: the opening with its display-copy step against the opening
#   without it (aim <= 1.05)
# The files both programs wrote are checked with qpdf --check.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"
build=${1:?build dir}
docs=/usr/share/doc/texlive-doc/latex/hyperref
paper=$docs/paper.pdf links=$docs/hyperref.pdf
manual=/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf
ours="$build/bench/bench_comments"
[[ -f "$paper" && -f "$links" ]] || { echo "comments: the hyperref documentation is missing: not measured"; exit 1; }
[[ -x "$ours" ]] || { echo "comments: $ours not built: not measured"; exit 1; }
command -v mutool >/dev/null || { echo "comments: mutool missing: not measured"; exit 1; }
command -v bc >/dev/null || { echo "comments: bc missing (scripts/install-deps --bench): not measured"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

min() { echo "if ($1 < $2) $1 else $2" | bc -l; }
seconds_of() { echo "${1%% ms*} / 1000" | bc -l; }
report() {  # name ours peer peer-name aim
  printf 'comments: %s: ours %.3f s, %s %.3f s, ratio ours/peer %.2f (aim <= %s)\n' \
    "$1" "$2" "$4" "$3" "$(echo "$2 / $3" | bc -l)" "$5"
}

# The same 1,000 highlights as bench_comments makes: rows of 50 from 40 points below
# the top of page 1, each row 5 points to the right (MuPDF's page space runs down).
cat > "$tmp/highlights.js" <<'JS'
var doc = new Document(scriptArgs[0]);
var t0 = Date.now();
var page = doc.loadPage(0);
for (var i = 0; i < 1000; ++i) {
  var y = 40 + (i % 50) * 10, x = 40 + Math.floor(i / 50) * 5;
  var a = page.createAnnotation("Highlight");
  a.setQuadPoints([[x, y - 8, x + 200, y - 8, x, y, x + 200, y]]);
  a.setAuthor("bench");
  a.update();
}
doc.save(scriptArgs[1], "incremental");
print((Date.now() - t0) + " ms");
JS
cat > "$tmp/walk.js" <<'JS'
var t0 = Date.now();
var doc = new Document(scriptArgs[0]);
var n = doc.countPages(), links = 0, comments = 0;
for (var i = 0; i < n; ++i) {
  var page = doc.loadPage(i);
  links += page.getLinks().length;
  comments += page.getAnnotations().length;
}
print((Date.now() - t0) + " ms");
print(comments + " comments, " + links + " links");
JS

hl_ours=999999 hl_peer=999999 ls_ours=999999 ls_peer=999999
for run in 1 2 3 4 5; do
  hl_ours=$(min "$(seconds_of "$(ran "$ours" highlights "$paper" "$tmp/ours.pdf" 1000)")" "$hl_ours")
  cp "$paper" "$tmp/peer.pdf"
  hl_peer=$(min "$(seconds_of "$(mutool run "$tmp/highlights.js" "$tmp/peer.pdf" "$tmp/peer.pdf" 2>/dev/null)")" "$hl_peer")
  ls_ours=$(min "$(seconds_of "$(ran "$ours" lists "$links" 2>/dev/null)")" "$ls_ours")
  ls_peer=$(min "$(seconds_of "$(mutool run "$tmp/walk.js" "$links" 2>/dev/null | sed -n 1p)")" "$ls_peer")
done
for written in ours peer; do
  qpdf --check "$tmp/$written.pdf" >/dev/null 2>&1 || not_measured "comments: qpdf --check failed on the file $written highlighted"
done
echo "comments: ours lists $(ran "$ours" lists "$links" 2>&1 >/dev/null); mutool walks $(mutool run "$tmp/walk.js" "$links" 2>/dev/null | sed -n 2p)"
report "1000 highlights and save" "$hl_ours" "$hl_peer" "mutool run" 1.5
report "opening and both lists of hyperref.pdf" "$ls_ours" "$ls_peer" "mutool walk" 1.5

if [[ -f "$manual" ]]; then
  best_open=999999 best_display=999999
  for run in 1 2 3; do
    out=$(ran "$ours" open "$manual")
    best_open=$(min "$(seconds_of "$(echo "$out" | sed -n 1p)")" "$best_open")
    best_display=$(min "$(seconds_of "$(echo "$out" | sed -n 2p)")" "$best_display")
  done
  printf 'comments: opening pgfmanual.pdf %.3f s, of which the display-copy step %.4f s: ratio with/without %.3f (aim <= 1.05)\n' \
    "$best_open" "$best_display" "$(echo "$best_open / ($best_open - $best_display)" | bc -l)"
else
  not_measured "comments: $manual missing, so its figures"
fi
end_bench
