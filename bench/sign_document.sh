#!/usr/bin/env bash
# Signing a large PDF (pgfmanual.pdf repeated to about 100 MB by qpdf --pages over
# copies of it) with `ztsign sign` against `pdfsig -add-signature` on the same file
# with the same RSA 2048 key, in the same run: wall time and peak memory (best of
# three, /usr/bin/time -v) and the ratios ours/theirs against the aim of 1.5 at most.
# Both outputs are checked with pdfsig. This pdfsig writes adbe.pkcs7.detached (it
# refuses -etsi when adding a signature); ours writes ETSI.CAdES.detached.
set -uo pipefail
source "$(dirname "$0")/best_time.bash"
build=${1:?build dir}
ours="$build/tools/ztsign/ztsign"
[[ -x "$ours" ]] || { echo "sign_document: $ours not built"; exit 1; }
for tool in pdfsig certutil pk12util qpdf openssl /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "sign_document: $tool missing"; exit 1; }
done
pdf=${ZT_BENCH_SIGN_PDF:-/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf}
[[ -f "$pdf" ]] || { echo "sign_document: $pdf missing"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Copies under other names, so that qpdf copies every page's objects anew.
inputs=()
for i in 1 2 3 4 5 6; do cp "$pdf" "$tmp/part$i.pdf"; inputs+=("$tmp/part$i.pdf"); done
qpdf --empty --pages "${inputs[@]}" -- "$tmp/large.pdf" || { echo "sign_document: qpdf --pages failed"; exit 1; }
rm -f "${inputs[@]}"
echo "input: $(stat -c %s "$tmp/large.pdf") bytes ($(basename "$pdf") six times)"

openssl req -x509 -new -nodes -newkey ec -pkeyopt ec_paramgen_curve:P-256 -keyout "$tmp/root.key" \
  -subj "/CN=Bench Root" -days 2 -out "$tmp/root.pem" 2>/dev/null
openssl req -new -nodes -newkey rsa:2048 -keyout "$tmp/signer.key" -subj "/CN=Bench Signer" -out "$tmp/signer.csr" 2>/dev/null
printf 'keyUsage=critical,digitalSignature,nonRepudiation\n' > "$tmp/signer.ext"
openssl x509 -req -in "$tmp/signer.csr" -CA "$tmp/root.pem" -CAkey "$tmp/root.key" -days 2 \
  -extfile "$tmp/signer.ext" -out "$tmp/signer.pem" 2>/dev/null
openssl pkcs12 -export -inkey "$tmp/signer.key" -in "$tmp/signer.pem" -certfile "$tmp/root.pem" \
  -passout pass:bench -out "$tmp/signer.p12"
mkdir "$tmp/nss"
certutil -N -d "sql:$tmp/nss" --empty-password
certutil -A -d "sql:$tmp/nss" -n root -t C,C, -i "$tmp/root.pem"
pk12util -i "$tmp/signer.p12" -d "sql:$tmp/nss" -W bench -K "" >/dev/null
printf 'bench\n' > "$tmp/password"

read -r o_t o_m < <(best_time_and_memory "sign_document: ztsign" 3 "$tmp" "$tmp/ours.pdf" \
  bash -c 'exec "$0" sign "$1" "$2" --id "$3" --time "D:20240517140309Z" < "$4"' \
  "$ours" "$tmp/large.pdf" "$tmp/ours.pdf" "$tmp/signer.p12" "$tmp/password")
read -r p_t p_m < <(best_time_and_memory "sign_document: pdfsig" 3 "$tmp" "$tmp/pdfsig.pdf" \
  pdfsig -nssdir "sql:$tmp/nss" -add-signature -nick "Bench Signer" "$tmp/large.pdf" "$tmp/pdfsig.pdf")
for out in ours pdfsig; do
  pdfsig -nssdir "sql:$tmp/nss" "$tmp/$out.pdf" 2>/dev/null | grep -q "Signature is Valid" ||
    not_measured "sign_document: the signature of $out.pdf does not validate"
done
time_ratio=$(echo "$o_t / $p_t" | bc -l)
memory_ratio=$(echo "$o_m / $p_m" | bc -l)
printf 'sign_document: ztsign sign            %7.3f s %8d KiB\n' "$o_t" "$o_m"
printf 'sign_document: pdfsig -add-signature  %7.3f s %8d KiB\n' "$p_t" "$p_m"
printf 'sign_document: ours/pdfsig: time %.2f, memory %.2f (aim <= 1.5 each)%s\n' "$time_ratio" "$memory_ratio" \
  "$( (( $(echo "$time_ratio <= 1.5 && $memory_ratio <= 1.5" | bc -l) )) || echo '  ABOVE AIM')"
end_bench
