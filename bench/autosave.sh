#!/usr/bin/env bash
# The autosave of a 100 MB PDF (ten copies of the long manual merged by qpdf) and the
# file watcher, in the same run as the peer (see autosave_bench.py):
#   the autosave's work (frame part + job part) against dd conv=fsync of the same bytes, aim <= 1.5
#   the frames of the window while its autosave runs, aim p99 < 16.7 ms, beside the same
#   scroll for as long with no autosave, in rounds; ZT_BENCH_BASELINE_PROGRAM names an older
#   build of the program that takes its turns in the same rounds
#   the watcher thread's CPU over 10 idle seconds with 20 files open (reported)
# An argument after the build folder runs only "work", "window" or "watch".
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"
build=${1:?build dir}
what=${2:-all}
here=$(cd "$(dirname "$0")" && pwd)
program="$build/apps/zantorel/zantorel"
bench="$build/bench/bench_autosave"
long=${ZT_BENCH_LONG_PDF:-/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf}
small=${ZT_BENCH_SHORT_PDF:-/usr/share/doc/texlive-doc/generic/xypic/xyguide.pdf}
[[ -x "$bench" ]] || { echo "autosave: $bench missing"; exit 1; }
[[ "$what" == work || -x "$program" ]] || { echo "autosave: $program missing"; exit 1; }
[[ -f "$long" && -f "$small" ]] || { echo "autosave: $long or $small missing: not measured"; exit 1; }
for tool in Xvfb xdotool qpdf dd; do
  command -v "$tool" >/dev/null || { echo "autosave: $tool missing: not measured"; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
big=${ZT_BENCH_BIG_PDF:-}
if [[ -z "$big" ]]; then
  copies=()
  for i in 0 1 2 3 4 5 6 7 8 9; do cp "$long" "$tmp/part-$i.pdf"; copies+=("$tmp/part-$i.pdf"); done
  qpdf --object-streams=generate --empty --pages "${copies[@]}" -- "$tmp/big.pdf"
  rm -f "${copies[@]}"
  big="$tmp/big.pdf"
fi
"$here/../scripts/with-xvfb" --screen 1600x1000x24 /usr/bin/python3 "$here/autosave_bench.py" \
  "$program" "$bench" "$big" "$small" "$what" ||
  not_measured "autosave: the bench program failed"
end_bench
