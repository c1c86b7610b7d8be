#!/usr/bin/env bash
# The interface thread's frame times while 200 added items are hovered, one is dragged
# and a 6000 x 4000 PNG is added, from the program's own frame statistics, driven over
# the control channel under Xvfb (see content_frames_bench.py); aim: every figure under
# 16.7 ms. Needs a build configured with -DZT_TEST_HOOKS=ON (the scripted file dialog).
set -euo pipefail
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
program="$build/apps/zantorel/zantorel"
ztadd="$build/tools/ztadd/ztadd"
for file in "$program" "$ztadd"; do [[ -x "$file" ]] || { echo "content frames: $file missing"; exit 1; }; done
for tool in Xvfb xdotool convert; do command -v "$tool" >/dev/null || { echo "content frames: $tool missing"; exit 1; }; done
exec "$here/../scripts/with-xvfb" --screen 1600x1000x24 /usr/bin/python3 "$here/content_frames_bench.py" "$program" "$ztadd"
