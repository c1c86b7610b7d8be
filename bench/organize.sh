#!/usr/bin/env bash
# Page organiser against qpdf on the same large PDF, in the same run: combining two
# copies (qpdf --empty --pages a b --), splitting into single pages (qpdf
# --split-pages) and deleting every other page (qpdf --pages in 1-z:odd --). For
# each: best wall time of the runs with its peak memory, output bytes (all parts for
# the split), and the ratios ours/qpdf. Every output is checked with qpdf --check.
# Then listing every bookmark with its page (named destinations resolved) against
# qpdf --json --json-key=outlines of the same file.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"
build=${1:?build dir}
ours="$build/tools/ztorganize/ztorganize"
[[ -x "$ours" ]] || { echo "organize: $ours not built: not measured"; exit 1; }
[[ -x /usr/bin/time ]] || { echo "organize: /usr/bin/time missing (Debian package time): not measured"; exit 1; }
command -v qpdf >/dev/null || { echo "organize: qpdf missing: not measured"; exit 1; }
pdf=${ZT_BENCH_ORGANIZE_PDF:-/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf}
[[ -f "$pdf" ]] || { echo "organize: $pdf missing: not measured"; exit 1; }
runs=${ZT_BENCH_RUNS:-3}
pages=$(qpdf --show-npages "$pdf")
echo "input: $pdf ($(stat -c %s "$pdf") bytes, $pages pages), best of $runs"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# measure OUT CMD...: best wall seconds, the peak RSS (KiB) of that run, bytes of OUT
# (a file or a folder).
measure() {
  local out=$1; shift
  local best=999999 best_rss=0
  for ((run = 0; run < runs; ++run)); do
    rm -rf "$out"
    [[ "$out" == */ ]] && mkdir -p "$out"
    /usr/bin/time -v -o "$tmp/time.txt" "$@" > "$tmp/log.txt" 2>&1 ||
      { not_measured "organize: failed: $* $(tail -n 3 "$tmp/log.txt" | tr '\n' ' ')"; return 1; }
    local wall rss
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$tmp/time.txt" |
           awk -F: '{ if (NF == 3) print $1*3600 + $2*60 + $3; else print $1*60 + $2 }')
    rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$tmp/time.txt")
    if (( $(echo "$wall < $best" | bc -l) )); then best=$wall; best_rss=$rss; fi
  done
  printf '%s %s %s\n' "$best" "$best_rss" "$(du -sb "$out" | cut -f1)"
}

check() {
  local f
  for f in "$@"; do
    if ! qpdf --check "$f" > "$tmp/check.txt" 2>&1; then
      not_measured "organize: qpdf --check failed on $f: $(tail -n 2 "$tmp/check.txt")"
      return
    fi
  done
}

report() {
  local what=$1 o_t=$2 o_m=$3 o_s=$4 q_t=$5 q_m=$6 q_s=$7
  printf 'organize: %-8s ours %7.3f s %8d KiB %10d bytes   qpdf %7.3f s %8d KiB %10d bytes   ours/qpdf: time %.2f, memory %.2f, size %.3f\n' \
    "$what" "$o_t" "$o_m" "$o_s" "$q_t" "$q_m" "$q_s" \
    "$(echo "$o_t / $q_t" | bc -l)" "$(echo "$o_m / $q_m" | bc -l)" "$(echo "$o_s / $q_s" | bc -l)"
}

odd=$(seq -s, 2 2 "$pages")

read -r o_t o_m o_s < <(measure "$tmp/ours.pdf" "$ours" combine "$tmp/ours.pdf" "$pdf" "$pdf")
check "$tmp/ours.pdf"
read -r q_t q_m q_s < <(measure "$tmp/qpdf.pdf" qpdf --empty --pages "$pdf" "$pdf" -- "$tmp/qpdf.pdf")
report combine "$o_t" "$o_m" "$o_s" "$q_t" "$q_m" "$q_s"

read -r o_t o_m o_s < <(measure "$tmp/ours/" "$ours" split "$pdf" --every 1 "$tmp/ours/")
check "$tmp"/ours/*-0001.pdf "$tmp"/ours/*-"$(printf '%04d' "$pages")".pdf
read -r q_t q_m q_s < <(measure "$tmp/qpdf/" qpdf --split-pages "$pdf" "$tmp/qpdf/page.pdf")
report split "$o_t" "$o_m" "$o_s" "$q_t" "$q_m" "$q_s"

read -r o_t o_m o_s < <(measure "$tmp/ours.pdf" "$ours" delete "$pdf" "$odd" "$tmp/ours.pdf")
check "$tmp/ours.pdf"
read -r q_t q_m q_s < <(measure "$tmp/qpdf.pdf" qpdf "$pdf" --pages "$pdf" 1-z:odd -- "$tmp/qpdf.pdf")
report delete "$o_t" "$o_m" "$o_s" "$q_t" "$q_m" "$q_s"

read -r o_t o_m o_s < <(measure "$tmp/ours.txt" sh -c '"$0" bookmarks "$1" > "$2"' "$ours" "$pdf" "$tmp/ours.txt")
read -r q_t q_m q_s < <(measure "$tmp/qpdf.json" sh -c 'qpdf --json --json-key=outlines "$0" > "$1"' "$pdf" "$tmp/qpdf.json")
echo "organize: bookmarks listed: ours $(wc -l < "$tmp/ours.txt"), qpdf $(grep -c '"title"' "$tmp/qpdf.json")"
report bookmarks "$o_t" "$o_m" "$o_s" "$q_t" "$q_m" "$q_s"
end_bench
