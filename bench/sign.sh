#!/usr/bin/env bash
# Signature checks of the signing library against OpenSSL's EVP_PKEY_verify in the same
# process, on the same keys and signatures made here by openssl: RSA-2048/3072/4096 with
# PKCS #1 v1.5 and PSS, ECDSA on P-256/384/521 and brainpoolP256r1/384r1, Ed25519 (aim
# 1.3 at most), brainpoolP512r1 with our own arithmetic (aim 10 at most), and reading
# the system's CA bundle with Certificate::from_der against d2i_X509 (aim 1 at most).
# Best of the runs, microseconds per call.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"
build=${1:?build dir}
bench="$build/bench/bench_sign"
runs=${ZT_BENCH_RUNS:-5}
bundle=${ZT_BENCH_CA_BUNDLE:-/etc/ssl/certs/ca-certificates.crt}
[[ -x "$bench" ]] || { echo "sign: $bench not built (configure with -DZT_BENCH=ON)"; exit 1; }
command -v openssl >/dev/null || { echo "sign: openssl missing: not measured"; exit 1; }
[[ -f "$bundle" ]] || { echo "sign: $bundle missing: not measured"; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

head -c 1024 /dev/urandom > "$dir/message"
# add NAME ALGORITHM KEYOPT SCHEME DIGEST [SALT]
add() {
  local name=$1 algorithm=$2 keyopt=$3 scheme=$4 digest=$5 salt=${6:-0} md
  md=$(echo "$digest" | tr -d '-' | tr 'A-Z' 'a-z')
  openssl genpkey -algorithm "$algorithm" ${keyopt:+-pkeyopt "$keyopt"} -out "$dir/$name.key" 2>/dev/null || return 1
  openssl pkey -in "$dir/$name.key" -pubout -outform DER -out "$dir/$name.spki"
  if [[ $scheme == ed25519 ]]; then
    cp "$dir/message" "$dir/$name.in"
    openssl pkeyutl -sign -inkey "$dir/$name.key" -rawin -in "$dir/$name.in" -out "$dir/$name.sig"
  else
    openssl dgst -"$md" -binary "$dir/message" > "$dir/$name.in"
    local opts=(-pkeyopt "digest:$md")
    [[ $scheme == pss ]] && opts+=(-pkeyopt rsa_padding_mode:pss -pkeyopt "rsa_pss_saltlen:$salt" -pkeyopt "rsa_mgf1_md:$md")
    [[ $scheme == ecdsa ]] && opts=()
    openssl pkeyutl -sign -inkey "$dir/$name.key" -in "$dir/$name.in" -out "$dir/$name.sig" "${opts[@]}"
  fi
  echo "$name $scheme $digest $salt" >> "$dir/cases"
}
for bits in 2048 3072 4096; do
  add "RSA-$bits-PKCS1" RSA "rsa_keygen_bits:$bits" pkcs1 SHA-256
  add "RSA-$bits-PSS" RSA "rsa_keygen_bits:$bits" pss SHA-256 32
done
add P-256 EC ec_paramgen_curve:P-256 ecdsa SHA-256
add P-384 EC ec_paramgen_curve:P-384 ecdsa SHA-384
add P-521 EC ec_paramgen_curve:P-521 ecdsa SHA-512
add brainpoolP256r1 EC ec_paramgen_curve:brainpoolP256r1 ecdsa SHA-256
add brainpoolP384r1 EC ec_paramgen_curve:brainpoolP384r1 ecdsa SHA-384
add Ed25519 ED25519 "" ed25519 SHA-512
add brainpoolP512r1 EC ec_paramgen_curve:brainpoolP512r1 ecdsa SHA-512

"$bench" "$dir" "$bundle" "$runs" > "$dir/out" || { echo "sign: bench_sign failed"; exit 1; }
echo "sign: microseconds per call, best of $runs; ratio ours / OpenSSL against the aim"
while read -r name ours theirs; do
  case $name in
    brainpoolP512r1) aim=10 ;;
    certificates:*) aim=1; name="Certificate::from_der over ${name#certificates:} certificates of $(basename "$bundle") vs d2i_X509" ;;
    *) aim=1.3 ;;
  esac
  ratio=$(echo "$ours / $theirs" | bc -l)
  verdict=$(echo "$ratio <= $aim" | bc -l)
  printf 'sign: %-24s ours %10.2f  OpenSSL %10.2f  ratio %5.2f (aim <= %s)%s\n' "$name" "$ours" "$theirs" "$ratio" "$aim" \
    "$([[ $verdict == 1 ]] || echo '  ABOVE AIM')"
done < "$dir/out"
end_bench
