#!/usr/bin/env bash
# The interface thread's frame times while the camera tool enhances a 27-megapixel photo
# of a page and remakes it in black and white, from the program's own frame statistics,
# driven over the control channel under Xvfb (see camera_frames_bench.py); aim: a p99
# under 16.7 ms.
set -euo pipefail
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
program="$build/apps/zantorel/zantorel"
[[ -x "$program" ]] || { echo "camera frames: $program missing"; exit 1; }
for tool in Xvfb convert pdftoppm; do command -v "$tool" >/dev/null || { echo "camera frames: $tool missing"; exit 1; }; done
exec "$here/../scripts/with-xvfb" --screen 1600x1000x24 /usr/bin/python3 "$here/camera_frames_bench.py" "$program"
