#!/usr/bin/env bash
# The interface thread's frame times while the optimiser makes a smaller copy of a PDF of
# large photos in the real window, from the program's own frame statistics, driven over
# the control channel under Xvfb (see optimize_frames_bench.py); the rounds alternate
# between "Reduce file size" and the PDF Optimizer's OK; aim: a p99 under 16.7 ms.
set -euo pipefail
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
program="$build/apps/zantorel/zantorel"
[[ -x "$program" ]] || { echo "optimize frames: $program missing"; exit 1; }
for tool in Xvfb qpdf xdotool; do command -v "$tool" >/dev/null || { echo "optimize frames: $tool missing"; exit 1; }; done
/usr/bin/python3 -c "import reportlab, PIL" 2>/dev/null || { echo "optimize frames: reportlab or PIL missing"; exit 1; }
exec "$here/../scripts/with-xvfb" --screen 1600x1000x24 /usr/bin/python3 "$here/optimize_frames_bench.py" "$program" \
  "${ZT_OPTIMIZE_FRAME_ROUNDS:-6}"
