#!/usr/bin/env bash
# Frames of the real window through a scripted review session (hover, the Comments
# panel scrolled, a search typed, the sort changed, a note added and undone) on a
# generated file of 5,000 comments and on microtype-code.pdf (265 carets): frame CPU
# p50/p99 and the longest frame as the program reports them, aim p99 < 16.7 ms, under a
# private Xvfb (see comments_frames_bench.py).
#   comments_frames.sh BUILD [all|hover|panel|note] [all|generated|microtype]
set -euo pipefail
build=${1:?build dir}
phase=${2:-all}
which=${3:-all}
here=$(cd "$(dirname "$0")" && pwd)
program="$build/apps/zantorel/zantorel"
carets=/usr/share/doc/texlive-doc/latex/microtype/microtype-code.pdf
[[ -x "$program" ]] || { echo "comment frames: $program missing"; exit 1; }
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "comment frames: $tool missing: not measured"; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
files=()
if [[ $which != microtype ]]; then
  /usr/bin/python3 "$here/comment_pages.py" "$tmp/comments-5000.pdf" 5000 50
  files+=("$tmp/comments-5000.pdf")
fi
if [[ $which != generated ]]; then
  [[ -f "$carets" ]] || { echo "comment frames: not measured: $carets missing (scripts/install-deps installs it)"; exit 1; }
  files+=("$carets")
fi
exec "$here/../scripts/with-xvfb" --screen 1600x1000x24 /usr/bin/python3 "$here/comments_frames_bench.py" \
  "$program" "$phase" "${files[@]}"
