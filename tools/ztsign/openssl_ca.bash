# Sourced by shell checks and benches that run a certificate authority with `openssl ca`.

# write_ca_config DIR: DIR/ca.cnf for a CA whose files lie in DIR (ca.pem, ca.key), with
# an empty index, serial numbers from 1000 and v2 CRLs valid for 7 days.
write_ca_config() {
  local dir=$1
  mkdir -p "$dir/newcerts"
  : > "$dir/index.txt"; echo 1000 > "$dir/serial"; echo 01 > "$dir/crlnumber"
  cat > "$dir/ca.cnf" <<CNF
[ca]
default_ca = own
[own]
dir = $dir
database = \$dir/index.txt
new_certs_dir = \$dir/newcerts
certificate = \$dir/ca.pem
private_key = \$dir/ca.key
serial = \$dir/serial
crlnumber = \$dir/crlnumber
default_md = sha256
default_days = 30
default_crl_days = 7
policy = any
unique_subject = no
copy_extensions = copy
[any]
commonName = supplied
CNF
}
