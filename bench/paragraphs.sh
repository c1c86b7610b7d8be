#!/usr/bin/env bash
# Paragraph detection and the previews of paragraph editing against peer tools on the
# same input, in the same run:
# - page_paragraphs on every page of pgfmanual.pdf (bench_paragraphs paragraphs)
#   against pdftotext -bbox-layout of the whole file;
# - on the page with the most lines, for its longest paragraph, where a rewrite with
#   one more letter in Helvetica would draw (one keystroke: bench_paragraphs extent; a
#   standard face, since the paragraph mixes styles) and the page
#   drawn without the paragraph (bench_paragraphs without, saved), each against
#   mutool draw -F stext of that page; the saved page checked with qpdf --check.
# - a 2,000-character Arabic paragraph rewritten by the styled writer, shaped with the
#   complete Noto Naskh Arabic face loaded into the page (bench_paragraphs shape; the
#   page made by reportlab with a subset of that face), against hb-shape of the same
#   text and face (libharfbuzz-bin).
# Best wall time of the runs with its peak memory, and the ratios ours/peer.
set -uo pipefail
source "$(dirname "$0")/best_time.bash"
build=${1:?build dir}
bench="$build/bench/bench_paragraphs"
[[ -x "$bench" ]] || { echo "paragraphs: $bench not built: not measured"; exit 1; }
[[ -x /usr/bin/time ]] || { echo "paragraphs: /usr/bin/time missing (Debian package time): not measured"; exit 1; }
command -v pdftotext >/dev/null || { echo "paragraphs: pdftotext missing: not measured"; exit 1; }
command -v mutool >/dev/null || { echo "paragraphs: mutool missing: not measured"; exit 1; }
pdf=${ZT_BENCH_PARAGRAPHS_PDF:-/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf}
runs=${ZT_BENCH_RUNS:-3}
[[ -f "$pdf" ]] || { echo "paragraphs: $pdf missing: not measured"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

measure() { best_time_and_memory paragraphs "$runs" "$tmp" "$@"; }

report() {
  local what=$1 peer=$2 o_t=$3 o_m=$4 p_t=$5 p_m=$6 aim=$7
  printf 'paragraphs: %-10s ours %7.3f s %8d KiB   %s %7.3f s %8d KiB   ours/peer: time %.2f (aim <= %s), memory %.2f\n' \
    "$what" "$o_t" "$o_m" "$peer" "$p_t" "$p_m" "$(echo "$o_t / $p_t" | bc -l)" "$aim" "$(echo "$o_m / $p_m" | bc -l)"
}

echo "input: $pdf ($(stat -c %s "$pdf") bytes)"
read -r o_t o_m < <(measure "$tmp/paragraphs.txt" sh -c '"$0" paragraphs "$1" > "$2"' "$bench" "$pdf" "$tmp/paragraphs.txt")
read -r p_t p_m < <(measure "$tmp/bbox.html" pdftotext -bbox-layout "$pdf" "$tmp/bbox.html")
echo "paragraphs: $(cat "$tmp/paragraphs.txt" 2>/dev/null)"
report paragraphs pdftotext "$o_t" "$o_m" "$p_t" "$p_m" 1.5

read -r page para lines runs < <(ran "$bench" densest "$pdf")
echo "paragraphs: densest page $page ($lines lines), paragraph $para ($runs lines)"
read -r p_t p_m < <(measure "$tmp/stext.xml" mutool draw -q -F stext -o "$tmp/stext.xml" "$pdf" "$page")
read -r o_t o_m < <(measure "$tmp/extent.txt" sh -c '"$0" extent "$1" "$2" "$3" > "$4"' "$bench" "$pdf" "$page" "$para" "$tmp/extent.txt")
echo "paragraphs: extent $(cat "$tmp/extent.txt" 2>/dev/null)"
report extent mutool "$o_t" "$o_m" "$p_t" "$p_m" 3
read -r o_t o_m < <(measure "$tmp/without.pdf" "$bench" without "$pdf" "$page" "$para" "$tmp/without.pdf")
qpdf --check "$tmp/without.pdf" > /dev/null 2>&1 || not_measured "paragraphs: qpdf --check failed on the page without the paragraph"
report without mutool "$o_t" "$o_m" "$p_t" "$p_m" 3

# A rewrite by the styled writer that grows the paragraph by three rows and moves it
# in front of the page, saved, against the same reading of the page by mutool.
read -r o_t o_m < <(measure "$tmp/grown.pdf" "$bench" grow "$pdf" "$page" "$para" "$tmp/grown.pdf")
qpdf --check "$tmp/grown.pdf" > /dev/null 2>&1 || not_measured "paragraphs: qpdf --check failed on the grown paragraph"
report grow mutool "$o_t" "$o_m" "$p_t" "$p_m" 3

# A 2,000-character Arabic paragraph shaped with its complete face and written, against
# hb-shape of that text with that face.
naskh=/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf
if command -v hb-shape >/dev/null && [[ -f "$naskh" ]] && /usr/bin/python3 -c 'import reportlab' 2>/dev/null; then
  /usr/bin/python3 - "$naskh" "$tmp" <<'PY'
import sys
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas
face, tmp = sys.argv[1], sys.argv[2]
words = ["\u0633\u0644\u0627\u0645", "\u0639\u0644\u064a\u0643\u0645", "\u0643\u062a\u0627\u0628",
         "\u0645\u062f\u0631\u0633\u0629", "\u0628\u064a\u062a"]
text, n = "", 0
while len(text) < 2000:
    text += ("" if not text else " ") + words[n % len(words)]
    n += 1
open(tmp + "/arabic.txt", "w", encoding="utf-8").write(text[:2000].rstrip())
pdfmetrics.registerFont(TTFont("Naskh", face))
c = canvas.Canvas(tmp + "/arabic.pdf", pagesize=(612, 792))
c.setFont("Naskh", 14)
c.drawString(72, 700, " ".join(words))
c.showPage()
c.save()
PY
  # hb-shape ends within a few milliseconds, below /usr/bin/time's hundredths: both
  # sides are timed by best_of_five instead.
  o_t=$(best_of_five "$bench" shape "$tmp/arabic.pdf" "$naskh" "$tmp/arabic.txt" "$tmp/shaped.pdf")
  qpdf --check "$tmp/shaped.pdf" > /dev/null 2>&1 || not_measured "paragraphs: qpdf --check failed on the shaped paragraph"
  p_t=$(best_of_five hb-shape --output-format=json --font-file="$naskh" --text-file="$tmp/arabic.txt")
  printf 'paragraphs: arabic     ours %7.4f s   hb-shape %7.4f s   ours/peer: time %.2f (aim <= 10)\n' \
    "$o_t" "$p_t" "$(echo "$o_t / $p_t" | bc -l)"
else
  not_measured "paragraphs: hb-shape, $naskh or reportlab missing, so the Arabic row"
fi
end_bench
