#!/usr/bin/env bash
# The interface thread's frame times while text is recognised in six scanned pages in the
# real window, from the program's own frame statistics, driven over the control channel
# under Xvfb (see ocr_frames_bench.py); aim: the longest frame under 16.7 ms.
set -euo pipefail
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
program="$build/apps/zantorel/zantorel"
[[ -x "$program" ]] || { echo "ocr frames: $program missing"; exit 1; }
for tool in Xvfb qpdf pdftoppm; do command -v "$tool" >/dev/null || { echo "ocr frames: $tool missing"; exit 1; }; done
exec "$here/../scripts/with-xvfb" --screen 1600x1000x24 /usr/bin/python3 "$here/ocr_frames_bench.py" "$program" \
  "${ZT_OCR_FRAME_ROUNDS:-3}"
