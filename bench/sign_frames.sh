#!/usr/bin/env bash
# The interface thread's frame times while the window makes a new RSA 4096 digital ID,
# signs a 100 MB document with it and runs "Validate all" on the validation bench's
# document (50 MB, signed five times, a security store after the last), from the
# program's own frame statistics, driven over the control channel under Xvfb (see
# sign_frames_bench.py); aim: a p99 under 16.7 ms. Needs a release build configured with
# -DZT_TEST_HOOKS=ON (the scripted file dialog answers the signed copy's name) and ztsign.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tools/ztsign/openssl_ca.bash"
program="$build/apps/zantorel/zantorel"
ztsign="$build/tools/ztsign/ztsign"
for p in "$program" "$ztsign"; do [[ -x "$p" ]] || { echo "sign frames: $p missing"; exit 1; }; done
for tool in Xvfb qpdf openssl pdfsig; do command -v "$tool" >/dev/null || { echo "sign frames: $tool missing"; exit 1; }; done
pdf=${ZT_BENCH_SIGN_PDF:-/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf}
[[ -f "$pdf" ]] || { echo "sign frames: $pdf missing"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The signing input: the manual six times over, copied under other names so that qpdf
# copies every page's objects anew (as sign_document.sh makes it).
inputs=()
for i in 1 2 3 4 5 6; do cp "$pdf" "$tmp/part$i.pdf"; inputs+=("$tmp/part$i.pdf"); done
qpdf --empty --pages "${inputs[@]}" -- "$tmp/large.pdf"
rm -f "${inputs[@]}"

# The validation input, made as validate.sh makes it.
/usr/bin/python3 "$here/validate_inputs.py" base "$tmp/0.pdf" "${ZT_VALIDATE_BENCH_MIB:-50}"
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
mv "$tmp/5.pdf" "$tmp/signed.pdf"
/usr/bin/python3 "$here/validate_inputs.py" dss "$tmp/signed.pdf" "$ca/crl.der" "$ca/ocsp.der"
qpdf --check "$tmp/signed.pdf" >/dev/null || { echo "sign frames: qpdf --check of the validation input failed"; exit 1; }

"$here/../scripts/with-xvfb" --screen 1600x1000x24 /usr/bin/python3 "$here/sign_frames_bench.py" "$program" \
  "$tmp/large.pdf" "$tmp/signed.pdf" ||
  not_measured "sign frames: the bench program failed"
end_bench
