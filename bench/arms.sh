#!/usr/bin/env bash
# Whole jobs through the engine against qpdf on a 1,000-page file made from a long
# real PDF, in the same run, each timed from outside as one process (ours includes
# opening through the engine): rotating page 1 and saving (qpdf --rotate=+90:1),
# splitting into single pages (qpdf --split-pages) and combining two 500-page halves
# (qpdf --empty --pages a b --). Best of the runs; every output goes through
# qpdf --check and its page count is compared.
set -uo pipefail
build=${1:?build dir}
ours="$build/bench/bench_engine"
src=${ZT_BENCH_ARMS_PDF:-/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf}
runs=${ZT_BENCH_RUNS:-3}
source "$(dirname "$0")/measured.bash"
require_tools arms "$ours" qpdf bc
require_files arms "$src"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

n=$(qpdf --show-npages "$src")
(( n >= 1000 )) || { echo "arms: not measured: $src has only $n pages"; exit 1; }
qpdf --empty --pages "$src" 1-1000 -- "$tmp/big.pdf"
qpdf --empty --pages "$src" 1-500 -- "$tmp/a.pdf"
qpdf --empty --pages "$src" 501-1000 -- "$tmp/b.pdf"
echo "arms: input 1,000 pages of $(basename "$src") ($(stat -c %s "$tmp/big.pdf") bytes), best of $runs"

# best OUT CMD...: the best wall seconds of the runs (OUT emptied before each); a failed
# run prints nothing and fails.
best() {
  local out=$1; shift
  local b=999999 t0 t1 s
  for ((run = 0; run < runs; ++run)); do
    rm -rf "$out"
    [[ "$out" == */ ]] && mkdir -p "$out"
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>"$tmp/err" || { echo "arms: failed: $* ($(tail -n 3 "$tmp/err"))" >&2; return 1; }
    t1=$(date +%s.%N)
    s=$(echo "$t1 - $t0" | bc -l)
    b=$(echo "if ($s < $b) $s else $b" | bc -l)
  done
  echo "$b"
}

check() {  # NAME FILE EXPECTED_PAGES
  checked_pdf arms "$2" "the output of $1" || return 1
  local got; got=$(qpdf --show-npages "$2" 2>/dev/null)
  [[ "$got" == "$3" ]] || { not_measured "arms: $1: $2 has $got pages, expected $3"; return 1; }
}

report() {  # NAME OURS PEER PEER_NAME
  printf 'arms: %s: ours %.3f s, %s %.3f s, ratio ours/peer %.2f (aim <= 1.5)\n' "$1" "$2" "$4" "$3" \
    "$(echo "$2 / $3" | bc -l)"
}

name="rotate page 1 + save"
if o=$(best "$tmp/ours-rot.pdf" "$ours" rotate-save "$tmp/big.pdf" "$tmp/ours-rot.pdf") &&
   p=$(best "$tmp/peer-rot.pdf" qpdf --rotate=+90:1 "$tmp/big.pdf" "$tmp/peer-rot.pdf"); then
  check "$name" "$tmp/ours-rot.pdf" 1000 && report "$name" "$o" "$p" "qpdf --rotate=+90:1"
else
  not_measured "arms: $name: a run failed"
fi

name="split into single pages"
if o=$(best "$tmp/ours-split/" "$ours" split "$tmp/big.pdf" "$tmp/ours-split") &&
   p=$(best "$tmp/peer-split/" qpdf --split-pages "$tmp/big.pdf" "$tmp/peer-split/page-%d.pdf"); then
  parts=$(ls "$tmp/ours-split" | wc -l)
  if [[ "$parts" != 1000 ]]; then
    not_measured "arms: $name: split wrote $parts files, expected 1000"
  else
    check "$name" "$tmp/ours-split/part-500.pdf" 1 && report "$name" "$o" "$p" "qpdf --split-pages"
  fi
else
  not_measured "arms: $name: a run failed"
fi

name="combine two 500-page files"
if o=$(best "$tmp/ours-comb.pdf" "$ours" combine "$tmp/a.pdf" "$tmp/b.pdf" "$tmp/ours-comb.pdf") &&
   p=$(best "$tmp/peer-comb.pdf" qpdf --empty --pages "$tmp/a.pdf" "$tmp/b.pdf" -- "$tmp/peer-comb.pdf"); then
  check "$name" "$tmp/ours-comb.pdf" 1000 && report "$name" "$o" "$p" "qpdf --empty --pages a b --"
else
  not_measured "arms: $name: a run failed"
fi
end_bench
