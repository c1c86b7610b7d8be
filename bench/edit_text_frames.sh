#!/usr/bin/env bash
# The interface thread's frame times while 200 characters are typed into the densest
# paragraph of a page of the whole pgfmanual on the canvas and the paragraph is committed,
# from the program's own frame statistics, driven over the control channel under Xvfb (see
# edit_text_frames_bench.py); aims: p99 under 16.7 ms while typing, no frame over 50 ms
# while typing and committing.
set -euo pipefail
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
program="$build/apps/zantorel/zantorel"
ztedit="$build/tools/ztedit/ztedit"
for file in "$program" "$ztedit"; do [[ -x "$file" ]] || { echo "edit text frames: $file missing"; exit 1; }; done
for tool in Xvfb qpdf pdfinfo; do command -v "$tool" >/dev/null || { echo "edit text frames: $tool missing"; exit 1; }; done
exec "$here/../scripts/with-xvfb" --screen 1600x1000x24 /usr/bin/python3 "$here/edit_text_frames_bench.py" "$program" "$ztedit"
