#!/usr/bin/env bash
# The interface thread's frame times while a folder of 200 PDFs is added to Combine Files
# in the real window, from the program's own frame statistics, driven over the control
# channel under Xvfb (see combine_frames_bench.py); aim: no frame over 50 ms.
set -euo pipefail
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
program="$build/apps/zantorel/zantorel"
[[ -x "$program" ]] || { echo "combine frames: $program missing"; exit 1; }
for tool in Xvfb qpdf; do command -v "$tool" >/dev/null || { echo "combine frames: $tool missing"; exit 1; }; done
exec "$here/../scripts/with-xvfb" --screen 1600x1000x24 /usr/bin/python3 "$here/combine_frames_bench.py" "$program"
