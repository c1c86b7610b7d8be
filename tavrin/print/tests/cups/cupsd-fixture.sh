#!/usr/bin/env bash
# A private CUPS scheduler for the print tests and benchmarks, in a folder of its own:
#   cupsd-fixture.sh start DIR   writes DIR's configuration, starts cupsd on DIR/cups.sock,
#                                waits until it answers and adds the test queues:
#                                ZantorelPDF (the default; US Letter and A4 with margins,
#                                two-sided, colour, and the driver settings Toner Saving
#                                and Staple; PDF out of pdftopdf into DIR/out.pdf)
#                                and LetterOnly (US Letter without margins, into
#                                DIR/letter.pdf)
#   cupsd-fixture.sh stop DIR    stops that cupsd by its process id
# No system cupsd is needed or touched. Commands that talk to this cupsd need
# CUPS_SERVER=DIR/cups.sock (and HOME=DIR, so that no lpoptions of the user count).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
command=${1:?start or stop}
dir=${2:?folder}
dir=$(cd "$dir" && pwd)

stop() {
  [[ -f "$dir/cupsd.pid" ]] || return 0
  local pid
  pid=$(cat "$dir/cupsd.pid")
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -9 "$pid" 2>/dev/null || true
  rm -f "$dir/cupsd.pid"
}

if [[ "$command" == stop ]]; then
  stop
  exit 0
fi
[[ "$command" == start ]] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }

export CUPS_SERVER="$dir/cups.sock" HOME="$dir"
unset LPDEST PRINTER
mkdir -p "$dir/ppd" "$dir/spool/tmp" "$dir/cache" "$dir/state" "$dir/log"
# cupsd runs its filters as the user lp, which must reach the spool and the PPDs.
chmod 755 "$dir"
cat > "$dir/cupsd.conf" <<CONF
Listen $dir/cups.sock
LogLevel warn
PreserveJobFiles Yes
PreserveJobHistory Yes
MaxJobs 0
Browsing No
BrowseLocalProtocols none
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat > "$dir/cups-files.conf" <<CONF
ServerRoot $dir
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
FileDevice Yes
CONF
chmod 644 "$dir/cupsd.conf" "$dir/cups-files.conf"

# A copy of the scheduler runs, so that the AppArmor profile that Debian gives
# /usr/sbin/cupsd (written for /etc/cups and /var/spool/cups) does not confine it.
cp /usr/sbin/cupsd "$dir/cupsd"
"$dir/cupsd" -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" > "$dir/log/cupsd.out" 2>&1 &
echo $! > "$dir/cupsd.pid"
for _ in $(seq 200); do
  lpstat -r 2>/dev/null | grep -q 'is running' && break
  kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null || { cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null; exit 1; }
  sleep 0.05
done
lpstat -r | grep -q 'is running' || { echo "cupsd did not answer" >&2; stop; exit 1; }

# lpadmin warns that printer drivers are deprecated; the queues work all the same.
lpadmin -p ZantorelPDF -E -v "file://$dir/out.pdf" -P "$here/zantorel-pdf.ppd" 2>/dev/null
lpadmin -p LetterOnly -E -v "file://$dir/letter.pdf" -P "$here/letter-only.ppd" 2>/dev/null
lpadmin -d ZantorelPDF
