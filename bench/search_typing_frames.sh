#!/usr/bin/env bash
# The interface thread's frame times while Latin, then Greek, Cyrillic and Japanese text
# is typed into the find bar's search box (new characters bring a new font atlas, baked
# on a kept thread), from the program's own frame statistics, in the real window under
# Xvfb (see search_typing_frames_bench.py); aim: p99 and the longest frame under 16.7 ms.
set -euo pipefail
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
program="$build/apps/zantorel/zantorel"
pdf=/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf
[[ -x "$program" ]] || { echo "search typing frames: $program missing"; exit 1; }
[[ -f "$pdf" ]] || { echo "search typing frames: $pdf missing (texlive-doc)"; exit 1; }
for tool in Xvfb qpdf; do command -v "$tool" >/dev/null || { echo "search typing frames: $tool missing"; exit 1; }; done
exec "$here/../scripts/with-xvfb" --screen 1600x1000x24 /usr/bin/python3 "$here/search_typing_frames_bench.py" "$program" "$pdf"
