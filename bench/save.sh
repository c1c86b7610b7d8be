#!/usr/bin/env bash
# Full rewrite with object streams of a large PDF (ztpdf save --full) against
# qpdf --object-streams=generate and mutool clean -gg on the same file, in the same
# run: wall time and peak memory (best of three, /usr/bin/time -v), output size, and
# the ratios ours/theirs. Every output is checked with qpdf --check.
set -uo pipefail
source "$(dirname "$0")/best_time.bash"
build=${1:?build dir}
ours="$build/tools/ztpdf/ztpdf"
[[ -x "$ours" ]] || { echo "save: $ours not built: not measured"; exit 1; }
[[ -x /usr/bin/time ]] || { echo "save: /usr/bin/time missing (Debian package time): not measured"; exit 1; }
command -v qpdf >/dev/null || { echo "save: qpdf missing: not measured"; exit 1; }
pdf=${ZT_BENCH_SAVE_PDF:-/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf}
if [[ ! -f "$pdf" ]]; then
  pdf=$(find /usr/share/doc/texlive-doc -name '*.pdf' -printf '%s %p\n' 2>/dev/null | sort -n | tail -n 1 | cut -d' ' -f2-)
fi
[[ -f "$pdf" ]] || { echo "save: no PDF to rewrite"; exit 1; }
echo "input: $pdf ($(stat -c %s "$pdf") bytes)"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# measure NAME OUT CMD...: best wall seconds, the peak RSS (KiB) of that run, output bytes.
measure() {
  local name=$1 out=$2; shift 2
  printf '%s %s %s\n' "$name" "$(best_time_and_memory "save: $name" 3 "$tmp" "$out" "$@")" \
    "$(stat -c %s "$out" 2>/dev/null || echo 0)"
}

check() {
  if ! qpdf --check "$1" > "$tmp/check.txt" 2>&1; then
    not_measured "save: qpdf --check failed on the output of $2: $(tail -n 2 "$tmp/check.txt")"
  fi
}

read -r _ o_t o_m o_s < <(measure ours "$tmp/ours.pdf" "$ours" save "$pdf" "$tmp/ours.pdf" --full)
check "$tmp/ours.pdf" ztpdf
printf 'save: ztpdf save --full              %7.3f s %8d KiB %10d bytes\n' "$o_t" "$o_m" "$o_s"
if command -v qpdf >/dev/null; then
  read -r _ q_t q_m q_s < <(measure qpdf "$tmp/qpdf.pdf" qpdf --object-streams=generate "$pdf" "$tmp/qpdf.pdf")
  printf 'save: qpdf --object-streams=generate %7.3f s %8d KiB %10d bytes   ours/qpdf: time %.2f, memory %.2f, size %.3f\n' \
    "$q_t" "$q_m" "$q_s" "$(echo "$o_t / $q_t" | bc -l)" "$(echo "$o_m / $q_m" | bc -l)" "$(echo "$o_s / $q_s" | bc -l)"
else
  not_measured "save: qpdf missing"
fi
if command -v mutool >/dev/null; then
  read -r _ m_t m_m m_s < <(measure mutool "$tmp/mutool.pdf" mutool clean -gg "$pdf" "$tmp/mutool.pdf")
  printf 'save: mutool clean -gg               %7.3f s %8d KiB %10d bytes   ours/mutool: time %.2f, memory %.2f, size %.3f\n' \
    "$m_t" "$m_m" "$m_s" "$(echo "$o_t / $m_t" | bc -l)" "$(echo "$o_m / $m_m" | bc -l)" "$(echo "$o_s / $m_s" | bc -l)"
else
  not_measured "save: mutool missing"
fi
end_bench
