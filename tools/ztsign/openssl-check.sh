#!/usr/bin/env bash
# Shell checks of ztsign against openssl on material openssl makes here: a CA with an
# intermediate and two leaves, a CRL revoking one leaf, OCSP responses by the CA and by
# a delegated responder, and signatures of every key kind. Prints one line per check.
#
# usage: tools/ztsign/openssl-check.sh [ZTSIGN]
set -uo pipefail
ztsign=${1:-build/asan/tools/ztsign/ztsign}
[[ -x "$ztsign" ]] || { echo "ztsign not built: $ztsign"; exit 1; }
command -v openssl >/dev/null || { echo "openssl not installed"; exit 1; }
ztsign=$(realpath "$ztsign")
source "$(dirname "$0")/openssl_ca.bash"
dir=$(mktemp -d); trap 'rm -rf "$dir"' EXIT
cd "$dir"
failures=0
check() {  # check NAME EXPECTED ACTUAL
  if [[ -n "$2" && "$2" == "$3" ]]; then echo "ok   $1"; else echo "FAIL $1: expected [$2], got [$3]"; failures=$((failures + 1)); fi
}
field() { python3 -c "import json,sys; d=json.load(sys.stdin); print(eval('d' + sys.argv[1]))" "$1"; }

ec() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:"$1" -out "$2" 2>/dev/null; }
ec P-256 ca.key; ec P-384 mid.key; ec P-256 leaf.key; ec P-256 other.key; ec P-256 ocsp.key
printf 'basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n' > ca.ext
printf 'keyUsage=digitalSignature,nonRepudiation\nextendedKeyUsage=emailProtection\n' > leaf.ext
printf 'extendedKeyUsage=OCSPSigning\n' > ocsp.ext
openssl req -x509 -new -key ca.key -subj "/O=Check/CN=Check Root" -days 30 -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" -out ca.pem
write_ca_config "$dir"
issue() {  # issue NAME EXTFILE
  openssl req -new -key "$1.key" -subj "/CN=$1" -out "$1.csr"
  openssl ca -batch -notext -config ca.cnf -extfile "$2" -in "$1.csr" -out "$1.pem" 2>/dev/null
}
issue mid ca.ext; issue leaf leaf.ext; issue other leaf.ext; issue ocsp ocsp.ext

# Certificate fields and PEM.
check "cert serial" "$(openssl x509 -in leaf.pem -noout -serial | cut -d= -f2)" "$("$ztsign" cert leaf.pem | field '[0]["serial"]')"
check "cert not_after" "$(openssl x509 -in leaf.pem -noout -enddate -dateopt iso_8601 | cut -d= -f2 | tr ' ' T)" \
  "$("$ztsign" cert leaf.pem | field '[0]["not_after"]')"
check "cert pem" "$(openssl x509 -in leaf.pem -outform PEM)" "$("$ztsign" cert leaf.pem --pem)"
openssl x509 -in leaf.pem -outform DER -out leaf.der
check "cert from DER" "$("$ztsign" cert leaf.pem)" "$("$ztsign" cert leaf.der)"

# Chains: ours against openssl verify.
openssl req -new -key other.key -subj "/CN=under" -out under.csr
openssl x509 -req -in under.csr -CA leaf.pem -CAkey leaf.key -days 5 -out under-leaf.pem 2>/dev/null
check "chain complete" "True" "$("$ztsign" chain other.pem ca.pem mid.pem leaf.pem | field '["complete"]')"
check "openssl verify complete" "OK" "$(openssl verify -CAfile ca.pem other.pem 2>&1 | awk '{print $NF}')"
check "chain rejection" "The certificate of leaf is not a CA certificate that may issue certificates, so it is not used to vouch for under." \
  "$("$ztsign" chain under-leaf.pem leaf.pem ca.pem | field '["last_rejection"]')"
openssl verify -CAfile ca.pem -untrusted leaf.pem under-leaf.pem >/dev/null 2>&1 && verdict=accepted || verdict=refused
check "openssl verify rejection" "refused" "$verdict"

# CRL.
openssl ca -config ca.cnf -revoke other.pem 2>/dev/null
openssl ca -gencrl -config ca.cnf -out crl.pem 2>/dev/null
openssl crl -in crl.pem -outform DER -out crl.der
check "crl revoked" "revoked" "$("$ztsign" crl crl.der other.pem ca.pem | field '["answer"]["status"]')"
check "crl good" "good" "$("$ztsign" crl crl.der leaf.pem ca.pem | field '["answer"]["status"]')"
check "crl serial" "$(openssl x509 -in other.pem -noout -serial | cut -d= -f2)" "$("$ztsign" crl crl.der | field '["revoked"][0]["serial"]')"

# OCSP, by the CA (by name and by key) and by a delegated responder.
openssl ocsp -no_nonce -issuer ca.pem -cert leaf.pem -cert other.pem -reqout req.der
for signer in "ca" "ca -resp_key_id" "ocsp"; do
  set -- $signer
  openssl ocsp -index index.txt -CA ca.pem -rsigner "$1.pem" -rkey "$1.key" ${2:-} -reqin req.der -respout resp.der -ndays 1 2>/dev/null
  for cert in leaf other; do
    theirs=$(openssl ocsp -no_nonce -respin resp.der -issuer ca.pem -cert $cert.pem -CAfile ca.pem 2>/dev/null | awk -v c="$cert.pem:" '$1 == c {print $2}')
    check "ocsp $signer $cert" "$theirs" "$("$ztsign" ocsp resp.der $cert.pem ca.pem | field '["answer"]["status"]')"
  done
done

# Signatures.
head -c 4096 /dev/urandom > data
for kind in "RSA rsa_keygen_bits:2048" "EC ec_paramgen_curve:brainpoolP512r1" "EC ec_paramgen_curve:P-521" "ED25519"; do
  set -- $kind
  openssl genpkey -algorithm "$1" ${2:+-pkeyopt $2} -out key.pem 2>/dev/null
  openssl pkey -in key.pem -pubout -out pub.pem
  if [[ $1 == ED25519 ]]; then
    openssl pkeyutl -sign -inkey key.pem -rawin -in data -out sig
    scheme=ed25519
  else
    openssl dgst -sha512 -sign key.pem -out sig data
    scheme=$([[ $1 == RSA ]] && echo pkcs1 || echo ecdsa)
  fi
  check "verify $kind" "True" "$("$ztsign" verify pub.pem sig data --scheme $scheme --digest SHA-512 | field '["verified"]')"
  { cat data; printf x; } > changed
  check "verify $kind changed" "False" "$("$ztsign" verify pub.pem sig changed --scheme $scheme --digest SHA-512 | field '["verified"]')"
done
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:3072 -out key.pem 2>/dev/null
openssl pkey -in key.pem -pubout -out pub.pem
openssl dgst -sha256 -sigopt rsa_padding_mode:pss -sigopt rsa_pss_saltlen:32 -sigopt rsa_mgf1_md:sha256 -sign key.pem -out sig data
check "verify PSS salt 32" "True" "$("$ztsign" verify pub.pem sig data --scheme pss --salt 32 | field '["verified"]')"
check "verify PSS salt 20" "False" "$("$ztsign" verify pub.pem sig data --scheme pss --salt 20 | field '["verified"]')"

echo "$failures failures"
exit $((failures > 0))
