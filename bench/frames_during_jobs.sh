#!/usr/bin/env bash
# The longest frame and p99 of the real window while a page of a long PDF is turned,
# deleted (undone, redone), the document saved, saved as, a 16-page file inserted, the
# document split into single pages and 50 pages extracted, from the program's own frame
# statistics, driven over the control channel under Xvfb (see frames_during_jobs.py);
# aim: at most 50 ms. Every written file is checked with qpdf. A second argument names a
# folder for the screenshot taken while the split runs.
set -euo pipefail
build=${1:?build dir}
shots=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
program="$build/apps/zantorel/zantorel"
pdf=${ZT_BENCH_LONG_PDF:-/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf}
inserted=${ZT_BENCH_INSERTED_PDF:-/usr/share/doc/texlive-doc/generic/xypic/xyguide.pdf}
[[ -x "$program" ]] || { echo "frames during jobs: $program missing"; exit 1; }
[[ -f "$pdf" ]] || { echo "frames during jobs: $pdf missing: not measured"; exit 1; }
for tool in xvfb-run qpdf pdfinfo; do
  command -v "$tool" >/dev/null || { echo "frames during jobs: $tool missing: not measured"; exit 1; }
done
/usr/bin/python3 -c "import Xlib" 2>/dev/null || { echo "frames during jobs: python3-xlib missing: not measured"; exit 1; }
exec xvfb-run -a -s "-screen 0 1600x1000x24" /usr/bin/python3 "$here/frames_during_jobs.py" "$program" "$pdf" "$inserted" ${shots:+"$shots"}
