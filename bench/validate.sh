#!/usr/bin/env bash
# Signature validation of a 50 MB document signed five times in incremental updates, with
# a security store (a CRL and an OCSP response from `openssl ca` and `openssl ocsp`)
# added after the last: `ztsign validate` (whole process) against `pdfsig -nocert
# -no-ocsp` in the same run, aim <= 1.5; and, in one process (bench_validate), checking
# the signatures again after a field is filled, through the cache of the first run,
# against that pdfsig run, aim <= 0.3. Best of five runs each.
set -euo pipefail
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/best_time.bash"
source "$here/../tools/ztsign/openssl_ca.bash"
ztsign="$build/tools/ztsign/ztsign"
bench="$build/bench/bench_validate"
for program in "$ztsign" "$bench"; do [[ -x "$program" ]] || { echo "validate: $program missing"; exit 1; }; done
for tool in pdfsig openssl qpdf; do command -v "$tool" >/dev/null || { echo "validate: $tool missing"; exit 1; }; done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mib=${ZT_VALIDATE_BENCH_MIB:-50}
/usr/bin/python3 "$here/validate_inputs.py" base "$tmp/0.pdf" "$mib"

# A CA run by `openssl ca`, the signer it issues, its CRL and an OCSP answer for the signer.
ca="$tmp/ca"
write_ca_config "$ca"
printf '[req]\ndistinguished_name = dn\nprompt = no\n[dn]\nCN = Bench Signer\n[signer]\nkeyUsage = critical,digitalSignature,nonRepudiation\n' \
  > "$ca/signer.cnf"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$ca/ca.key" -out "$ca/ca.pem" \
  -subj "/CN=Bench CA" -days 30 -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$ca/signer.key" -config "$ca/signer.cnf" \
  -reqexts signer -out "$ca/signer.csr" 2>/dev/null
openssl ca -batch -notext -config "$ca/ca.cnf" -in "$ca/signer.csr" -out "$ca/signer.pem" 2>/dev/null
openssl pkcs12 -export -inkey "$ca/signer.key" -in "$ca/signer.pem" -certfile "$ca/ca.pem" -passout pass:bench \
  -out "$ca/signer.p12"
openssl ca -gencrl -config "$ca/ca.cnf" -out "$ca/crl.pem" 2>/dev/null
openssl crl -in "$ca/crl.pem" -outform DER -out "$ca/crl.der"
openssl ocsp -no_nonce -issuer "$ca/ca.pem" -cert "$ca/signer.pem" -reqout "$ca/req.der"
openssl ocsp -index "$ca/index.txt" -CA "$ca/ca.pem" -rsigner "$ca/ca.pem" -rkey "$ca/ca.key" -ndays 7 \
  -reqin "$ca/req.der" -respout "$ca/ocsp.der" >/dev/null 2>&1

for n in 1 2 3 4 5; do
  echo bench | "$ztsign" sign "$tmp/$((n - 1)).pdf" "$tmp/$n.pdf" --id "$ca/signer.p12" --page 1 \
    --rect "$((n * 100 - 60)),40,$((n * 100 + 20)),80" --name "Signature$n" >/dev/null
  rm "$tmp/$((n - 1)).pdf"
done
pdf="$tmp/signed.pdf"
mv "$tmp/5.pdf" "$pdf"
/usr/bin/python3 "$here/validate_inputs.py" dss "$pdf" "$ca/crl.der" "$ca/ocsp.der"
qpdf --check "$pdf" >/dev/null || { echo "validate: qpdf --check of the signed file failed"; exit 1; }
signatures=$(pdfsig -nocert -no-ocsp "$pdf" 2>/dev/null | grep -c '^Signature #' || true)
valid=$(pdfsig -nocert -no-ocsp "$pdf" 2>/dev/null | grep -c 'Signature Validation: Signature is Valid' || true)
read -r ours_signed ours_valid revocation < <(ran "$ztsign" validate "$pdf" --trust "$ca/ca.pem" --json | /usr/bin/python3 -c '
import json, sys
reports = [r for r in json.load(sys.stdin) if r["signed"]]
print(len(reports), sum(r["status"].lower() == "valid" for r in reports),
      sum(any("has not been revoked" in m for m in r["messages"]) for r in reports))')
echo "validate: $(($(stat -c %s "$pdf") / 1048576)) MiB, $signatures signatures; pdfsig says $valid valid;" \
  "ztsign (trusting the CA) $ours_valid of $ours_signed valid, $revocation with the DSS's not-revoked line"

theirs_s=$(best_of_five pdfsig -nocert -no-ocsp "$pdf")
ours_s=$(best_of_five "$ztsign" validate "$pdf")
printf 'validate: ztsign validate %.3fs, pdfsig -nocert -no-ocsp %.3fs: %.2f (aim <= 1.5)\n' \
  "$ours_s" "$theirs_s" "$(echo "$ours_s / $theirs_s" | bc -l)"
read -r cold_ms warm_ms < <(ran "$bench" "$pdf" 5)
printf 'validate: in one process, first run %.1f ms; after filling a field, again through its cache %.1f ms: %.3f of pdfsig (aim <= 0.3)\n' \
  "$cold_ms" "$warm_ms" "$(echo "$warm_ms / ($theirs_s * 1000)" | bc -l)"
end_bench
