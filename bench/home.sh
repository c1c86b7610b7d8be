#!/usr/bin/env bash
# The Home view's folder scan of a 20,000-entry folder against find -maxdepth 1 listing
# the same PDFs newest first, best of the runs, with the longest frame of the Home view
# drawn while the scan runs (the budget is 16.7 ms); then the document font search
# against fc-scan over the same font folders.
set -euo pipefail
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
bench="$build/bench/bench_home"
[[ -x "$bench" ]] || { echo "home: $bench missing (configure with -DZT_BENCH=ON)"; exit 1; }
source "$here/best_time.bash"
runs=${ZT_HOME_BENCH_RUNS:-5}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# 20,000 entries: 5,000 PDFs with spread times, the rest other files, a few hidden ones.
/usr/bin/python3 - "$dir" <<'PY'
import os, sys
d = sys.argv[1]
for i in range(20000):
    name = f"scan{i:05d}.pdf" if i % 4 == 0 else (f".hidden{i}.pdf" if i % 97 == 0 else f"note{i:05d}.txt")
    p = os.path.join(d, name)
    open(p, "wb").close()
    os.utime(p, (1600000000 + i * 37 % 100000, 1600000000 + i * 37 % 100000))
PY
read -r ours found longest frames < <(ran "$bench" scan "$dir" "$runs")
peer=$(best_of_five bash -c "find '$dir' -maxdepth 1 -type f -iname '*.pdf' ! -name '.*' -printf '%T@ %f\n' | sort -rn | head -100")
peer_ms=$(echo "$peer * 1000" | bc -l)
printf 'home: scan of 20000 entries (%d PDFs): ours %.1f ms, find|sort %.1f ms, ratio %.2f (aim <= 1.5)\n' \
    "$found" "$ours" "$peer_ms" "$(echo "$ours / $peer_ms" | bc -l)"
printf 'home: longest frame while scanning: %.2f ms over %d frames (budget 16.7 ms)\n' "$longest" "$frames"

read -r fonts_ms fonts_found folders < <(ran "$bench" fonts 3)
existing=()
for f in $folders; do [[ -d "$f" ]] && existing+=("$f"); done
if command -v fc-scan >/dev/null && ((${#existing[@]})); then
  fc=$(best_of_five fc-scan --format '%{file}\n' "${existing[@]}")
  fc_ms=$(echo "$fc * 1000" | bc -l)
  printf 'home: document font search: ours %.1f ms (%d fonts), fc-scan %.1f ms, ratio %.2f\n' \
      "$fonts_ms" "$fonts_found" "$fc_ms" "$(echo "$fonts_ms / $fc_ms" | bc -l)"
else
  not_measured "home: document font search: fc-scan missing or no font files found"
fi
end_bench
