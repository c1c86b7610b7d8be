#!/usr/bin/env bash
# The longest frame of the real window while work that runs on jobs beside the frame goes
# on: a button clicked on an XFA form of 16.5 MB of data, pgfmanual split at its bookmarks,
# pgfmanual signed with a large picture and its signed version opened, Combine Files given
# two sources of the same name and size and its list changed, and the window quit while two
# 3,000-page versions are compared; from the program's own frame statistics, driven over
# the control channel under Xvfb (see job_frames_bench.py), against the aims of 16.7 ms of
# the interface thread's CPU and 50 ms of wall time a frame, which the aims table judges: a
# frame over an aim is a figure short of it, not a bench that failed, so the cases run with
# the checks' own limits (60 ms of logic and views, no wall limit). Each line ends with the
# machine's load average. Needs the program built with ZT_TEST_HOOKS (scripted file dialogs).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
program="$build/apps/zantorel/zantorel"
[[ -x "$program" ]] || { echo "job frames: $program missing"; exit 1; }
for tool in Xvfb qpdf pdfsig pdfimages convert; do
  command -v "$tool" >/dev/null || { echo "job frames: $tool missing"; exit 1; }
done
for case in ${ZT_JOB_FRAMES_CASES:-xfa split signed combine compare_quit}; do
  "$here/../scripts/with-xvfb" --screen 1600x1000x24 /usr/bin/python3 "$here/job_frames_bench.py" "$program" \
    "$case" || not_measured "job frames: the $case case failed"
done
end_bench
