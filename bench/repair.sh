#!/usr/bin/env bash
# Damaged-file handling on a large manual, in the same run:
#  - a copy whose newest cross-reference section loops to itself and hides the
#    page tree: the page reader finds no pages, the object layer rebuilds the index
#    and the reader is given a full rewrite of the repaired tree. Its open time and
#    the rewrite alone, against mutool clean of the same damaged copy;
#  - the open time of the undamaged file, for comparison;
#  - a full save with its page checks (the tree's page count before, the reread of
#    the output after) against the full rewrite alone.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"
build=${1:?build dir}
file=${ZT_BENCH_REPAIR_PDF:-/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf}
ours="$build/bench/bench_repair"
[[ -f "$file" ]] || { echo "repair: $file missing: not measured"; exit 1; }
[[ -x "$ours" ]] || { echo "repair: $ours not built: not measured"; exit 1; }
command -v qpdf >/dev/null || { echo "repair: qpdf missing: not measured"; exit 1; }
command -v mutool >/dev/null || { echo "repair: mutool missing: not measured"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The damaged copy: an update that rewrites the catalog and whose /Prev names itself.
damaged="$tmp/looping.pdf"
cp "$file" "$damaged"
root=$(grep -a -o '/Root [0-9]* [0-9]* R' "$file" | tail -n 1 | awk '{print $2}')
catalog=$(qpdf --show-object="$root" "$file" 2>/dev/null)
[[ -n "$catalog" ]] || { echo "repair: cannot read the catalog of $file: not measured"; exit 1; }
size=$(grep -a -o '/Size [0-9]*' "$file" | tail -n 1 | awk '{print $2}')
[[ -n $(tail -c 1 "$damaged") ]] && printf '\n' >> "$damaged"
catalog_at=$(stat -c %s "$damaged")
printf '%s 0 obj\n%s\nendobj\n' "$root" "$catalog" >> "$damaged"
own=$(stat -c %s "$damaged")
printf 'xref\n0 1\n0000000000 65535 f \n%s 1\n%010d 00000 n \ntrailer\n<< /Size %s /Root %s 0 R /Prev %d >>\nstartxref\n%d\n%%%%EOF\n' \
  "$root" "$catalog_at" "$size" "$root" "$own" "$own" >> "$damaged"

now() { date +%s.%N; }
# mutool_clean IN OUT: best wall milliseconds of three runs; a run that fails is not timed.
mutool_clean() {
  local best=999999 t0 t1 p
  for run in 1 2 3; do
    t0=$(now)
    mutool clean "$1" "$2" >/dev/null 2>&1 || { not_measured "repair: mutool clean failed on $1"; return 1; }
    t1=$(now)
    p=$(echo "($t1 - $t0) * 1000" | bc -l)
    best=$(echo "if ($p < $best) $p else $best" | bc -l)
  done
  echo "$best"
}
pages_of() { { qpdf --show-npages "$1" 2>/dev/null || true; } | head -n 1; }
echo "repair: undamaged file: $(ran "$ours" open "$file")"
echo "repair: looping copy:   $(ran "$ours" open "$damaged")"
if looping_ms=$(mutool_clean "$damaged" "$tmp/clean.pdf") && undamaged_ms=$(mutool_clean "$file" "$tmp/clean-undamaged.pdf"); then
  printf 'repair: mutool clean of the looping copy %.1f ms (pages it kept: %s); of the undamaged file %.1f ms\n' \
    "$looping_ms" "$(pages_of "$tmp/clean.pdf")" "$undamaged_ms"
fi
echo "repair: $(ran "$ours" full-save "$file")"
end_bench
