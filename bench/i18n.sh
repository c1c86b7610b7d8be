#!/usr/bin/env bash
# Translation lookup: tr over a catalogue of 2,300 entries against glibc's dgettext over
# a .mo file of the same entries made with msgfmt, in the same process.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"
build=${1:?build dir}
ours="$build/bench/bench_i18n"
[[ -x "$ours" ]] || { echo "i18n: $ours not built: not measured"; exit 1; }
command -v msgfmt >/dev/null || { echo "i18n: msgfmt missing: not measured"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$ours" make "$tmp"
mkdir -p "$tmp/de/LC_MESSAGES"
msgfmt -o "$tmp/de/LC_MESSAGES/bench.mo" "$tmp/bench.po"
"$ours" run "$tmp" ||
  not_measured "i18n: the bench program failed"
end_bench
