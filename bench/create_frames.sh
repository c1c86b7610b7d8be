#!/usr/bin/env bash
# The window while "Create PDF from images" makes one document of 50 JPEGs of 12
# megapixels: the frame statistics the program writes itself, from the click on "Create"
# until the new tab is up (frame CPU p50/p99/max, aim p99 < 16.7 ms; wall p99/max), under
# Xvfb (see create_frames_bench.py).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
program="$build/apps/zantorel/zantorel"
[[ -x "$program" ]] || { echo "create frames: $program missing"; exit 1; }
for tool in xvfb-run convert; do
  command -v "$tool" >/dev/null || { echo "create frames: $tool missing: not measured"; exit 1; }
done
count=${ZT_BENCH_CREATE_COUNT:-50}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
source "$here/photos.bash"
make_photos "$tmp" "$tmp/jpeg" "$count"
xvfb-run -a -s "-screen 0 1600x1000x24" /usr/bin/python3 "$here/create_frames_bench.py" "$program" "$tmp"/jpeg/p*.jpg ||
  not_measured "create frames: the bench program failed"
end_bench
