#!/usr/bin/env bash
# "Mark as Confidential" over 10 copies of pgfmanual.pdf as the Action Wizard's worker
# runs it (one process, each copy opened, watermarked on every page, rewritten and written
# as a new file), against qpdf stamping a one-page CONFIDENTIAL overlay on every page of
# each copy (qpdf in.pdf --overlay mark.pdf --repeat=1 -- out.pdf, one process per copy),
# in the same run, best of three; aim: ours/qpdf <= 2. Every output passes qpdf --check.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"
build=${1:?build dir}
ours="$build/bench/bench_actions"
[[ -x "$ours" ]] || { echo "actions: $ours not built: not measured"; exit 1; }
for tool in qpdf bc; do command -v "$tool" >/dev/null || { echo "actions: $tool missing: not measured"; exit 1; }; done
/usr/bin/python3 -c "import reportlab" 2>/dev/null || { echo "actions: reportlab missing: not measured"; exit 1; }
manual=/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf
[[ -f "$manual" ]] || { echo "actions: $manual missing: not measured"; exit 1; }
copies=${ZT_BENCH_ACTION_COPIES:-10}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/in"
for ((i = 1; i <= copies; ++i)); do cp "$manual" "$tmp/in/copy$i.pdf"; done
/usr/bin/python3 - "$tmp/mark.pdf" <<'PY'
import sys
from reportlab.pdfgen import canvas
from reportlab.lib.colors import Color
c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))
c.setFillColor(Color(0.6, 0.6, 0.6, alpha=0.5))
c.setFont("Helvetica", 72)
c.translate(306, 396)
c.rotate(45)
c.drawCentredString(0, -24, "CONFIDENTIAL")
c.save()
PY

ours_run() {
  rm -rf "$tmp/ours" && mkdir -p "$tmp/ours"
  "$ours" "Mark as Confidential" "$tmp/ours" "$tmp"/in/*.pdf > "$tmp/ours.txt" 2>&1
}
qpdf_run() {
  rm -rf "$tmp/qpdf" && mkdir -p "$tmp/qpdf"
  for f in "$tmp"/in/*.pdf; do qpdf "$f" --overlay "$tmp/mark.pdf" --repeat=1 -- "$tmp/qpdf/$(basename "$f")" || return 1; done
}
best() {
  local best=999999 t0 t1 took
  for _ in 1 2 3; do
    t0=$(date +%s.%N); "$@" || not_measured "actions: $1 failed: $(cat "$tmp/ours.txt" 2>/dev/null)" >&2; t1=$(date +%s.%N)
    took=$(echo "$t1 - $t0" | bc -l)
    best=$(echo "if ($took < $best) $took else $best" | bc -l)
  done
  echo "$best"
}
o=$(best ours_run)
q=$(best qpdf_run)
for f in "$tmp"/ours/*.pdf "$tmp"/qpdf/*.pdf; do
  qpdf --check "$f" > /dev/null 2>&1 || not_measured "actions: qpdf --check failed on $f"
done
printf 'actions: Mark as Confidential over %d copies of pgfmanual.pdf: ours %.3f s (%s), qpdf --overlay %.3f s   ours/qpdf %.2f (aim <= 2)\n' \
  "$copies" "$o" "$(head -c 80 "$tmp/ours.txt")" "$q" "$(echo "$o / $q" | bc -l)"
end_bench
