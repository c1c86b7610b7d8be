#!/usr/bin/env bash
# The settings record with ten 4 MiB custom stamps: our JSON text and its atomic write against
# Python's json.dumps(sort_keys=True) of the same record and a write of its text, best of
# the runs, in milliseconds.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"
build=${1:?build dir}
bench="$build/bench/bench_settings"
[[ -x "$bench" ]] || { echo "settings: $bench missing (configure with -DZT_BENCH=ON)"; exit 1; }
runs=${ZT_SETTINGS_BENCH_RUNS:-5}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
read -r ours_build ours_write size < <(ran "$bench" "$dir/app.json" "$runs")
read -r peer_build peer_write < <(/usr/bin/python3 - "$dir/app.json" "$dir/peer.json" "$runs" <<'PY'
import json, os, sys, time
record = json.load(open(sys.argv[1], encoding="utf-8"))
target, runs = sys.argv[2], int(sys.argv[3])
build = write = float("inf")
for _ in range(runs):
    start = time.perf_counter()
    text = json.dumps(record, sort_keys=True, separators=(",", ":"), ensure_ascii=False)
    build = min(build, (time.perf_counter() - start) * 1000)
    start = time.perf_counter()
    with open(target + ".tmp", "w", encoding="utf-8") as f:
        f.write(text)
        f.flush()
        os.fsync(f.fileno())
    os.replace(target + ".tmp", target)
    folder = os.open(os.path.dirname(target), os.O_RDONLY)
    os.fsync(folder)
    os.close(folder)
    write = min(write, (time.perf_counter() - start) * 1000)
print(f"{build:.3f} {write:.3f}")
PY
)
# Like for like only when both wrote the same text.
cmp -s "$dir/app.json" "$dir/peer.json" || not_measured "settings: our text and python's differ"
printf 'settings: %d bytes: settings_to_json %.1f ms, python json.dumps %.1f ms; atomic write %.1f ms, python write %.1f ms\n' \
    "$size" "$ours_build" "$peer_build" "$ours_write" "$peer_write"
printf 'settings: text ours / python = %.2f, write ours / python = %.2f\n' \
    "$(echo "$ours_build / $peer_build" | bc -l)" "$(echo "$ours_write / $peer_write" | bc -l)"
end_bench
