#!/usr/bin/env bash
# Inflate (with predictors) of every FlateDecode stream of a large PDF, against
# `mutool clean -d`, which decompresses every stream of the same file.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"
build=${1:?build dir}
exe="$build/bench/bench_inflate"
[[ -x "$exe" ]] || { echo "bench_inflate not built in $build/bench"; exit 1; }
command -v mutool >/dev/null || { echo "mutool not installed"; exit 1; }

pdf=/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf
if [[ ! -f "$pdf" ]]; then
  pdf=$(find /usr/share/doc/texlive-doc -name '*.pdf' -printf '%s %p\n' 2>/dev/null | sort -n | tail -n 1 | cut -d' ' -f2-)
fi
[[ -f "$pdf" ]] || { echo "no PDF to read"; exit 1; }
echo "input: $pdf ($(stat -c %s "$pdf") bytes)"

tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
now() { date +%s%N; }
best() { # best of 3 wall times in ms for a command
  local best=0
  for _ in 1 2 3; do
    local t0=$(now); "$@" >"$tmp/out.txt" 2>&1 || { cat "$tmp/out.txt"; return 1; }
    local t=$(( ($(now) - t0) / 1000000 ))
    (( best == 0 || t < best )) && best=$t
  done
  echo "$best"
}
ours=$(best "$exe" "$pdf") || exit 1
cat "$tmp/out.txt"
theirs=$(best mutool clean -d "$pdf" "$tmp/clean.pdf") || exit 1
echo "zantorel inflate: ${ours} ms   mutool clean -d: ${theirs} ms"
awk -v a="$ours" -v b="$theirs" 'BEGIN { if (b > 0) printf "ratio (zantorel / mutool): %.2f\n", a / b }'
end_bench
