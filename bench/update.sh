#!/usr/bin/env bash
# The update's package work against peer tools, whole process against whole process on
# the same bytes in the same run, best of five: verify_package of a 1 GB package against
# sha256sum (aim <= 1.2), and download_package of a 500 MB package from a local HTTPS
# service (tests/update/update_service.py) against curl -o (aim <= 1.2); the download
# also flushes the file to the disk and verifies it, as every download does, so it is also
# set against curl -o followed by sync and openssl dgst -sha256 of the file. Then the
# longest frame of the real window while that package downloads and while the install
# is prepared (update_frames_bench.py; aim < 50 ms).
set -uo pipefail
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
bench="$build/bench/bench_update"
program="$build/apps/zantorel/zantorel"
[[ -x "$bench" ]] || { echo "update: $bench not built (configure with -DZT_BENCH=ON)"; exit 1; }
for tool in openssl curl sha256sum python3 bc; do
  command -v "$tool" >/dev/null || { echo "update: $tool missing"; exit 1; }
done
source "$here/best_time.bash"
dir=$(mktemp -d "${ZT_BENCH_TMP:-${TMPDIR:-/tmp}}/zt-update-bench-XXXXXX")
service_pid=
cleanup() {
  [[ -n "$service_pid" ]] && kill "$service_pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT

report() {  # NAME OURS THEIRS AIM
  local ratio verdict
  ratio=$(echo "$2 / $3" | bc -l)
  verdict=$(echo "$ratio <= $4" | bc -l)
  printf 'update: %-44s ours %7.3f s  peer %7.3f s  ratio %5.2f (aim <= %s)%s\n' "$1" "$2" "$3" "$ratio" "$4" \
    "$([[ $verdict == 1 ]] || echo '  ABOVE AIM')"
}

package() {  # FILE BYTES: a file that starts as a Linux executable does
  { printf '\x7fELF'; head -c $(($2 - 4)) /dev/urandom; } > "$1"
}

gib=$((1024 * 1024 * 1024))
package "$dir/big" "$gib"
big_sha=$(sha256sum "$dir/big" | cut -c1-64)
ours=$(best_of_five "$bench" verify "$dir/big" "$gib" "$big_sha")
theirs=$(best_of_five sha256sum "$dir/big")
report "verify_package 1 GiB vs sha256sum" "$ours" "$theirs" 1.2
theirs=$(best_of_five openssl dgst -sha256 "$dir/big")
report "verify_package 1 GiB vs openssl dgst -sha256" "$ours" "$theirs" 1.2
rm -f "$dir/big"

# The service, its CA and a 500 MB release.
tls="$dir/tls"
mkdir -p "$tls" "$dir/service/releases/2.0.0" "$dir/stage"
echo "subjectAltName=IP:127.0.0.1" > "$tls/san.cnf"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 -subj /CN=bench-ca \
  -keyout "$tls/ca.key" -out "$tls/ca.pem" 2>/dev/null
openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=127.0.0.1 \
  -keyout "$tls/server.key" -out "$tls/server.csr" 2>/dev/null
openssl x509 -req -in "$tls/server.csr" -CA "$tls/ca.pem" -CAkey "$tls/ca.key" -CAcreateserial -days 1 \
  -extfile "$tls/san.cnf" -out "$tls/server.pem" 2>/dev/null
size=500000000
package "$dir/service/releases/2.0.0/pdf-ostrel" "$size"
sha=$(sha256sum "$dir/service/releases/2.0.0/pdf-ostrel" | cut -c1-64)
coproc SERVICE { exec python3 "$here/../apps/zantorel/tests/update/update_service.py" "$dir/service" \
  "$tls/server.pem" "$tls/server.key"; }
service_pid=$SERVICE_PID
read -r port <&"${SERVICE[0]}"
url="https://127.0.0.1:$port/releases/2.0.0/pdf-ostrel"
ours=$(SSL_CERT_FILE="$tls/ca.pem" best_of_five "$bench" download "$url" "$size" "$sha" "$dir/stage")
theirs=$(best_of_five curl -s --cacert "$tls/ca.pem" -o "$dir/curl.out" "$url")
report "download_package 500 MB vs curl -o" "$ours" "$theirs" 1.2
# The same work as the download does: the body flushed to the disk, then hashed from the file.
theirs=$(best_of_five sh -c "curl -s --cacert '$tls/ca.pem' -o '$dir/curl.out' '$url' && sync '$dir/curl.out' &&
  openssl dgst -sha256 '$dir/curl.out' >/dev/null")
report "download_package 500 MB vs curl -o, sync, openssl dgst" "$ours" "$theirs" 1.2
rm -f "$dir/stage/package.exe" "$dir/curl.out"

if [[ -x "$program" ]] && command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1600x1000x24" /usr/bin/python3 "$here/update_frames_bench.py" "$program" \
    "$dir/service" "$tls/ca.pem" "$port" "$dir/frames" || not_measured "update: frames: the bench program failed"
else
  not_measured "update: frames: $program or xvfb-run missing"
fi
end_bench
