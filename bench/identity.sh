#!/usr/bin/env bash
# Identities against OpenSSL in the same process on the same bytes (bench_identity):
# parse_signed_data + verify_signer vs CMS_verify (aim 1.2 at most), load_identity_file
# of a 200,000-iteration PKCS #12 file vs PKCS12_parse (aim 1.2), PrivateKey::sign vs
# EVP_DigestSign (RSA aim 1.1, P-256/P-384 aim 1.5), write_pkcs12 vs PKCS12_create
# (aim 1.2). Best of the runs, microseconds per call.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"
build=${1:?build dir}
bench="$build/bench/bench_identity"
runs=${ZT_BENCH_RUNS:-5}
[[ -x "$bench" ]] || { echo "identity: $bench not built (configure with -DZT_BENCH=ON)"; exit 1; }
command -v openssl >/dev/null || { echo "identity: openssl missing: not measured"; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

head -c 100000 /dev/urandom > "$dir/content.bin"
make_signer() {
  local name=$1; shift
  openssl genpkey "$@" -out "$dir/$name.key" 2>/dev/null
  openssl req -new -x509 -key "$dir/$name.key" -subj "/CN=$name" -days 30 -out "$dir/$name.pem" 2>/dev/null
  openssl cms -sign -binary -outform DER -in "$dir/content.bin" -signer "$dir/$name.pem" -inkey "$dir/$name.key" \
    -out "$dir/$name.p7s"
}
make_signer rsa2048 -algorithm RSA -pkeyopt rsa_keygen_bits:2048
make_signer p256 -algorithm EC -pkeyopt ec_paramgen_curve:P-256
make_signer p384 -algorithm EC -pkeyopt ec_paramgen_curve:P-384
openssl pkcs12 -export -passout pass:pw -iter 200000 -in "$dir/p256.pem" -inkey "$dir/p256.key" -out "$dir/iter.p12"

"$bench" "$dir" "$runs" > "$dir/out" || { echo "identity: bench_identity failed"; exit 1; }
echo "identity: microseconds per call, best of $runs; ratio ours / OpenSSL against the aim"
while read -r name ours theirs; do
  case $name in
    cms-*) aim=1.2; label="parse_signed_data+verify_signer ${name#cms-} vs CMS_verify" ;;
    load-*) aim=1.2; label="load_identity_file 200000 iterations vs PKCS12_parse" ;;
    sign-rsa*) aim=1.1; label="PrivateKey::sign ${name#sign-} vs EVP_DigestSign" ;;
    sign-*) aim=1.5; label="PrivateKey::sign ${name#sign-} vs EVP_DigestSign" ;;
    write-*) aim=1.2; label="write_pkcs12 vs PKCS12_create" ;;
  esac
  ratio=$(echo "$ours / $theirs" | bc -l)
  verdict=$(echo "$ratio <= $aim" | bc -l)
  printf 'identity: %-58s ours %10.2f  OpenSSL %10.2f  ratio %5.2f (aim <= %s)%s\n' "$label" "$ours" "$theirs" "$ratio" \
    "$aim" "$([[ $verdict == 1 ]] || echo '  ABOVE AIM')"
done < "$dir/out"
end_bench
