#!/usr/bin/env bash
# The longest frame of the real window while work that runs beside the frame goes on:
# a paragraph of the whole pgfmanual committed and made bold, a freehand stroke let go,
# the alternate-text dialog of a page of 2,000 figures, the save right after typing into
# a field of a 2,000-field form, its revert and typing in it, 100 widgets of a 2,000-field
# form distributed, a page of pgfmanual turned and another deleted and the document
# saved; from the program's own frame statistics,
# driven over the control channel under Xvfb (apps/zantorel/e2e/frame_work_e2e.py), against
# the aims of 16.7 ms of the interface thread's CPU and 50 ms of wall time a frame, which the
# aims table judges: a frame over an aim is a figure short of it, not a bench that failed,
# so the check runs with its own limits (60 ms of logic and views, no wall limit). Each line
# ends with the machine's load average.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
program="$build/apps/zantorel/zantorel"
[[ -x "$program" ]] || { echo "frame work frames: $program missing"; exit 1; }
for tool in Xvfb qpdf pdftotext pdffonts; do command -v "$tool" >/dev/null || { echo "frame work frames: $tool missing"; exit 1; }; done
for case in paragraph stroke figures form distribute pages; do
  "$here/../scripts/with-xvfb" --screen 1600x1000x24 /usr/bin/python3 \
    "$here/../apps/zantorel/e2e/frame_work_e2e.py" "$program" "$case" ||
    not_measured "frame work frames: the $case case failed"
done
end_bench
