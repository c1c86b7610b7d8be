#!/usr/bin/env bash
# Field authoring on large inputs. The ruling of 100 generated ruled pages (rows of
# labels, entry lines, boxes, squares, curves and a clip) against mutool trace of
# the same file in the same run, best wall time of five runs each and the ratio
# ours/mutool (aim: at most 1); then field property edits on the generated
# 2,000-field form, timed per call inside the process (each call reads the whole model).
set -uo pipefail
build=${1:?build dir}
ruling="$build/bench/bench_ruling"
properties="$build/bench/bench_field_properties"
[[ -x "$ruling" ]] || { echo "form_authoring: $ruling not built: not measured"; exit 1; }
command -v python3 >/dev/null || { echo "form_authoring: python3 missing: not measured"; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
source "$here/best_time.bash"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

python3 "$here/ruled_pages.py" "$tmp/ruled.pdf" 100
echo "input: ruled pages ($(stat -c %s "$tmp/ruled.pdf") bytes), ours: $("$ruling" "$tmp/ruled.pdf")"
if command -v mutool >/dev/null; then
  o=$(best_of_five "$ruling" "$tmp/ruled.pdf")
  m=$(best_of_five mutool trace "$tmp/ruled.pdf")
  printf 'form_authoring: ruling of 100 pages ours %.3f s, mutool trace %.3f s, ratio ours/mutool %.2f\n' \
    "$o" "$m" "$(echo "$o / $m" | bc -l)"
else
  not_measured "form_authoring: mutool missing, so the ruling comparison"
fi

if [[ -x "$properties" ]]; then
  python3 "$here/../tools/ztforms/large_form.py" "$tmp/form.pdf" 50
  echo "form_authoring: update_field_properties on the 2,000-field form: $(ran "$properties" "$tmp/form.pdf" 50)"
else
  not_measured "form_authoring: $properties not built"
fi
end_bench
