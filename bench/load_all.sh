#!/usr/bin/env bash
# Loading every object and decoding every stream of a large PDF (ztpdf load-all)
# against qpdf --check and mutool clean -d on the same file, in the same run:
# wall time and peak memory (from /usr/bin/time -v), best of three, with ratios.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"
build=${1:?build dir}
ours="$build/tools/ztpdf/ztpdf"
[[ -x "$ours" ]] || { echo "load_all: $ours not built: not measured"; exit 1; }
[[ -x /usr/bin/time ]] || { echo "load_all: /usr/bin/time missing (Debian package time): not measured"; exit 1; }
pdf=${ZT_BENCH_LOAD_PDF:-/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf}
if [[ ! -f "$pdf" ]]; then
  pdf=$(find /usr/share/doc/texlive-doc -name '*.pdf' -printf '%s %p\n' 2>/dev/null | sort -n | tail -n 1 | cut -d' ' -f2-)
fi
[[ -f "$pdf" ]] || { echo "load_all: no PDF to read"; exit 1; }
echo "input: $pdf ($(stat -c %s "$pdf") bytes)"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# measure NAME CMD...: best wall seconds and the peak RSS (KiB) of that run.
measure() {
  local name=$1; shift
  local best=999999 best_rss=0
  for run in 1 2 3; do
    /usr/bin/time -v -o "$tmp/time.txt" "$@" > "$tmp/out.txt" 2>&1 ||
      { not_measured "load_all: $name failed: $* $(tail -n 3 "$tmp/out.txt" | tr '\n' ' ')"; return 1; }
    local wall rss
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$tmp/time.txt" |
           awk -F: '{ if (NF == 3) print $1*3600 + $2*60 + $3; else print $1*60 + $2 }')
    rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$tmp/time.txt")
    if (( $(echo "$wall < $best" | bc -l) )); then best=$wall; best_rss=$rss; fi
  done
  printf '%s %s %s\n' "$name" "$best" "$best_rss"
}

read -r _ ours_t ours_m < <(measure ours "$ours" load-all "$pdf")
echo "load_all: ztpdf load-all: $(grep -E '^(objects|streams|object failures|stream failures):' "$tmp/out.txt" | tr '\n' ' ')"
printf 'load_all: ztpdf load-all   %7.3f s %8d KiB\n' "$ours_t" "$ours_m"
if command -v qpdf >/dev/null; then
  read -r _ q_t q_m < <(measure qpdf qpdf --check "$pdf")
  printf 'load_all: qpdf --check     %7.3f s %8d KiB   ratio ours/qpdf: time %.2f, memory %.2f\n' \
    "$q_t" "$q_m" "$(echo "$ours_t / $q_t" | bc -l)" "$(echo "$ours_m / $q_m" | bc -l)"
else
  not_measured "load_all: qpdf missing"
fi
if command -v mutool >/dev/null; then
  read -r _ m_t m_m < <(measure mutool mutool clean -d "$pdf" "$tmp/clean.pdf")
  printf 'load_all: mutool clean -d  %7.3f s %8d KiB   ratio ours/mutool: time %.2f, memory %.2f\n' \
    "$m_t" "$m_m" "$(echo "$ours_t / $m_t" | bc -l)" "$(echo "$ours_m / $m_m" | bc -l)"
else
  not_measured "load_all: mutool missing"
fi
end_bench
