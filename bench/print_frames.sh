#!/usr/bin/env bash
# Frames of the real window with the print dialog open on one long PDF (see
# print_frames_bench.py), under a private Xvfb and a private CUPS scheduler:
#   frame CPU p50/p99 with the dialog at 16 pages per sheet and as 400 % posters,
#     against the idle frame of the same run; aim p99 < 16.7 ms
#   the longest frame while the print-ready file is built and handed to the queue
set -euo pipefail
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
program="$build/apps/zantorel/zantorel"
pdf=${ZT_BENCH_PRINT_PDF:-/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf}
[[ -x "$program" ]] || { echo "print frames: $program missing"; exit 1; }
[[ -f "$pdf" ]] || { echo "print frames: $pdf missing: not measured"; exit 1; }
for tool in Xvfb qpdf /usr/sbin/cupsd; do
  command -v "$tool" >/dev/null || { echo "print frames: $tool missing: not measured"; exit 1; }
done
exec "$here/../scripts/with-xvfb" --screen 1600x1000x24 /usr/bin/python3 "$here/print_frames_bench.py" "$program" "$pdf"
