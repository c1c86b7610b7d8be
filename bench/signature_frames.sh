#!/usr/bin/env bash
# The interface thread's frame times while the signature creator's scan frame is dragged over
# a 12-megapixel photo in the real window, from the program's own frame statistics, driven
# over the control channel under Xvfb (see signature_frames_bench.py); aim: p99 under 16.7 ms.
# The photo comes from the scripted file dialog: BUILD must have the test hooks (-DZT_TEST_HOOKS=ON).
set -euo pipefail
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
program="$build/apps/zantorel/zantorel"
[[ -x "$program" ]] || { echo "signature frames: $program missing"; exit 1; }
for tool in Xvfb convert; do command -v "$tool" >/dev/null || { echo "signature frames: $tool missing"; exit 1; }; done
exec "$here/../scripts/with-xvfb" --screen 1600x1000x24 /usr/bin/python3 "$here/signature_frames_bench.py" "$program"
