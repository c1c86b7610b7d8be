#!/usr/bin/env bash
# Compares the document summaries two builds of ztinspect give for every PDF of a
# folder (default: the texlive documentation), byte for byte.
#   tools/ztinspect/compare-corpus.sh BEFORE/ztinspect AFTER/ztinspect [FOLDER] [JOBS]
# Prints each file whose summary differs (with the first lines of the difference)
# and a count; exits 1 when any summary differs.
set -uo pipefail
before=${1:?ztinspect of the build before}
after=${2:?ztinspect of the build after}
folder=${3:-/usr/share/doc/texlive-doc}
jobs=${4:-3}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

find "$folder" -name '*.pdf' -type f | sort > "$tmp/files"
compare_one() {
  local file=$1 key
  key=$(printf '%s' "$file" | md5sum | cut -c1-16)
  timeout 300 "$BEFORE" "$file" > "$TMP/$key.before" 2>&1
  echo "exit $?" >> "$TMP/$key.before"
  timeout 300 "$AFTER" "$file" > "$TMP/$key.after" 2>&1
  echo "exit $?" >> "$TMP/$key.after"
  if cmp -s "$TMP/$key.before" "$TMP/$key.after"; then
    echo same > "$TMP/$key.result"
  else
    { echo "DIFFERS: $file"; diff "$TMP/$key.before" "$TMP/$key.after" | head -n 8; } > "$TMP/$key.result"
  fi
  rm -f "$TMP/$key.before" "$TMP/$key.after"
}
export -f compare_one
export BEFORE=$before AFTER=$after TMP=$tmp
xargs -a "$tmp/files" -d '\n' -P "$jobs" -I{} bash -c 'compare_one "$1"' _ {}

total=$(wc -l < "$tmp/files")
differing=$(cat "$tmp"/*.result 2>/dev/null | grep -c '^DIFFERS: ' || true)
cat "$tmp"/*.result 2>/dev/null | grep -v '^same$' || true
echo "compare-corpus: $total files, $differing summaries differ"
[[ "$differing" == 0 ]]
