#!/usr/bin/env bash
# Page pictures exported from the real window (whole process, 200 pages of pgfmanual at
# 150 dpi PNG) against pdftoppm -r 150 -png on the same pages in the same run, and the
# frame times the program reports meanwhile (see export_pages_bench.py). Aims: at most
# 1.5 times pdftoppm, frame CPU p99 under 16.7 ms. The folder comes from the scripted file
# dialog: BUILD must have the test hooks (-DZT_TEST_HOOKS=ON).
set -euo pipefail
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
program="$build/apps/zantorel/zantorel"
pdf=${ZT_BENCH_EXPORT_PDF:-/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf}
[[ -x "$program" ]] || { echo "export pages: $program missing"; exit 1; }
[[ -f "$pdf" ]] || { echo "export pages: $pdf missing"; exit 1; }
for tool in Xvfb qpdf pdftoppm identify; do command -v "$tool" >/dev/null || { echo "export pages: $tool missing"; exit 1; }; done
exec "$here/../scripts/with-xvfb" --screen 1600x1000x24 /usr/bin/python3 "$here/export_pages_bench.py" "$program" "$pdf" \
  "${ZT_EXPORT_PAGES:-200}" "${ZT_BENCH_RUNS:-2}"
