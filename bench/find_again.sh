#!/usr/bin/env bash
# A second search of a long manual for a word it lacks, in the real window under Xvfb
# (see find_again_bench.py): aim, under a second once the first search read the pages.
set -euo pipefail
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
program="$build/apps/zantorel/zantorel"
pdf=/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf
[[ -x "$program" ]] || { echo "find again: $program missing"; exit 1; }
[[ -f "$pdf" ]] || { echo "find again: $pdf missing (texlive-doc)"; exit 1; }
for tool in Xvfb pdftotext; do command -v "$tool" >/dev/null || { echo "find again: $tool missing"; exit 1; }; done
exec "$here/../scripts/with-xvfb" --screen 1600x1000x24 /usr/bin/python3 "$here/find_again_bench.py" "$program" "$pdf"
