#!/usr/bin/env bash
# Page images of hidden tabs, in the real window under a private Xvfb (see
# hidden_tabs_bench.py), whole program against whole program in the same run:
#   resident memory after 20 documents were each shown in turn and one is shown again,
#   against the same program with one of them open; aim <= 1.5;
#   frame CPU p99 while the tabs are switched (the program's own frame statistics);
#   aim < 16.7 ms.
set -euo pipefail
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
program="$build/apps/zantorel/zantorel"
manual=/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf
[[ -x "$program" ]] || { echo "hidden tabs: $program missing"; exit 1; }
[[ -f "$manual" ]] || { echo "hidden tabs: $manual missing (texlive-doc)"; exit 1; }
for tool in Xvfb qpdf; do command -v "$tool" >/dev/null || { echo "hidden tabs: $tool missing"; exit 1; }; done
exec "$here/../scripts/with-xvfb" --screen 1600x1000x24 /usr/bin/python3 "$here/hidden_tabs_bench.py" "$program" "$manual"
