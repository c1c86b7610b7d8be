#!/usr/bin/env bash
# The comment layer against MuPDF on the same files in the same run, best of five each:
#   1,000 highlights in one batch edit and the saved bytes  vs  a mutool run script that
#                                                               adds them and saves
#   the comment and link lists of hyperref.pdf              vs  a mutool run walk of every
#                                                               page's annotations
#   opening pgfmanual.pdf: its display-copy step as a share of the opening (aim <= 1.05)
# The saved file is checked with qpdf --check.
set -euo pipefail
build=${1:?build dir}
docs=/usr/share/doc/texlive-doc/latex/hyperref
paper=$docs/paper.pdf links=$docs/hyperref.pdf
manual=/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf
ours="$build/bench/bench_comments"
[[ -f "$paper" && -f "$links" ]] || { echo "comments: the hyperref documentation is missing, skipped"; exit 0; }
[[ -x "$ours" ]] || { echo "comments: $ours not built, skipped"; exit 0; }
command -v mutool >/dev/null || { echo "comments: mutool missing, skipped"; exit 0; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

now() { date +%s.%N; }
min() { echo "if ($1 < $2) $1 else $2" | bc -l; }
seconds_of() { echo "${1%% ms*} / 1000" | bc -l; }
report() {  # name ours peer peer-name aim
  printf 'comments: %s: ours %.3f s, %s %.3f s, ratio ours/peer %.2f (aim <= %s)\n' \
    "$1" "$2" "$4" "$3" "$(echo "$2 / $3" | bc -l)" "$5"
}

cat > "$tmp/highlights.js" <<'JS'
var doc = Document.openDocument(scriptArgs[0]);
var page = doc.loadPage(0);
for (var i = 0; i < 1000; ++i) {
  var y = 700 - (i % 60) * 10, x = 72 + Math.floor(i / 60) * 5;
  var a = page.createAnnotation("Highlight");
  a.setQuadPoints([[x, 792 - y - 8, x + 200, 792 - y - 8, x, 792 - y, x + 200, 792 - y]]);
  a.setAuthor("bench");
  a.update();
}
doc.save(scriptArgs[1], "incremental");
JS
cat > "$tmp/walk.js" <<'JS'
var doc = Document.openDocument(scriptArgs[0]);
var n = doc.countPages(), links = 0, comments = 0;
for (var i = 0; i < n; ++i) {
  var page = doc.loadPage(i);
  links += page.getLinks().length;
  comments += page.getAnnotations().length;
}
print(comments + " comments, " + links + " links");
JS

hl_ours=999999 hl_peer=999999 ls_ours=999999 ls_peer=999999
for run in 1 2 3 4 5; do
  hl_ours=$(min "$(seconds_of "$("$ours" highlights "$paper" "$tmp/ours.pdf" 1000)")" "$hl_ours")
  cp "$paper" "$tmp/peer.pdf"
  t0=$(now); mutool run "$tmp/highlights.js" "$tmp/peer.pdf" "$tmp/peer.pdf" >/dev/null 2>&1 || true; t1=$(now)
  hl_peer=$(min "$(echo "$t1 - $t0" | bc -l)" "$hl_peer")
  ls_ours=$(min "$(seconds_of "$("$ours" lists "$links" 2>/dev/null)")" "$ls_ours")
  t0=$(now); mutool run "$tmp/walk.js" "$links" >/dev/null; t1=$(now)
  ls_peer=$(min "$(echo "$t1 - $t0" | bc -l)" "$ls_peer")
done
qpdf --check "$tmp/ours.pdf" >/dev/null 2>&1 || echo "comments: qpdf --check FAILED on the highlighted file"
echo "comments: ours lists $("$ours" lists "$links" 2>&1 >/dev/null); mutool walks $(mutool run "$tmp/walk.js" "$links")"
report "1000 highlights and save" "$hl_ours" "$hl_peer" "mutool run" 1.5
report "comment and link lists" "$ls_ours" "$ls_peer" "mutool walk" 1.5

if [[ -f "$manual" ]]; then
  best_open=999999 best_display=999999
  for run in 1 2 3; do
    out=$("$ours" open "$manual")
    best_open=$(min "$(seconds_of "$(echo "$out" | sed -n 1p)")" "$best_open")
    best_display=$(min "$(seconds_of "$(echo "$out" | sed -n 2p)")" "$best_display")
  done
  printf 'comments: opening pgfmanual.pdf %.3f s, of which the display copy %.3f s: ratio with/without %.3f (aim <= 1.05)\n' \
    "$best_open" "$best_display" "$(echo "$best_open / ($best_open - $best_display)" | bc -l)"
fi
