#!/usr/bin/env bash
# Control channel round trips: a screenshot against `import -window root` on the same Xvfb
# display, and an idle "ui.state" against the frame times the program logs (control_bench.py).
set -euo pipefail
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
program="$build/apps/zantorel/zantorel"
[[ -x "$program" ]] || { echo "control: $program missing"; exit 1; }
for tool in import xvfb-run; do
  command -v "$tool" >/dev/null || { echo "control: $tool missing: not measured"; exit 1; }
done
exec xvfb-run -a -s "-screen 0 1600x1000x24" /usr/bin/python3 "$here/control_bench.py" "$program"
