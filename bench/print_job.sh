#!/usr/bin/env bash
# The print back end's job on one long real PDF (its print-ready PDF, one page a
# Letter sheet), in the same run:
# - the job's PDF with every sheet turned a quarter turn (read_print_ready_pdf and
#   write_job_pdf, timed inside the process on the bytes in memory, median of 11)
#   against the whole qpdf --rotate=+90 run on the file, best of five; aim <= 1;
# - handing the job to CUPS: send_to_printer as the print dialog calls it, with the
#   print-ready bytes in memory (list the printers, settle the ticket, write the job
#   file, submit it), timed inside the process, best of five, against the whole
#   lp -d run on the file, best wall time of five; aim <= 1.5. The whole ztprint send
#   run (start-up and reading the file too) is shown beside it. All go to the
#   ZantorelPDF queue of a private cupsd (tavrin/print/tests/cups/cupsd-fixture.sh)
#   that is stopped, so that no job is processed while another is timed.
# Both job PDFs are checked with qpdf --check.
set -uo pipefail
build=${1:?build dir}
ours="$build/tools/ztprint/ztprint"
bench="$build/bench/bench_print"
pdf=${ZT_BENCH_PRINT_PDF:-/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf}
here=$(cd "$(dirname "$0")" && pwd)
fixture="$here/../tavrin/print/tests/cups/cupsd-fixture.sh"
[[ -x "$ours" ]] || { echo "print_job: $ours not built: not measured"; exit 1; }
[[ -x "$bench" ]] || { echo "print_job: $bench not built (configure with -DZT_BENCH=ON): not measured"; exit 1; }
[[ -f "$pdf" ]] || { echo "print_job: $pdf missing: not measured"; exit 1; }
command -v qpdf >/dev/null || { echo "print_job: qpdf missing: not measured"; exit 1; }
source "$here/best_time.bash"
tmp=$(mktemp -d)
trap 'bash "$fixture" stop "$tmp" >/dev/null 2>&1; rm -rf "$tmp"' EXIT

"$ours" ready "$pdf" "$tmp/ready.pdf" > /dev/null || { echo "print_job: ztprint ready failed"; exit 1; }
echo "input: $pdf, print-ready $(stat -c %s "$tmp/ready.pdf") bytes, $(qpdf --show-npages "$tmp/ready.pdf") sheets"

read -r sheets t_med t_best < <(ran "$bench" turn "$tmp/ready.pdf" "$tmp/ours-turned.pdf")
t_q=$(best_of_five qpdf --rotate=+90 "$tmp/ready.pdf" "$tmp/qpdf-turned.pdf")
for f in ours-turned qpdf-turned; do
  qpdf --check "$tmp/$f.pdf" > "$tmp/check.txt" 2>&1 || not_measured "print_job: qpdf --check failed on $f.pdf: $(tail -n 2 "$tmp/check.txt")"
done
printf 'print_job: every sheet turned: read_print_ready_pdf + write_job_pdf %s ms (%s sheets, %d bytes), qpdf --rotate=+90 %.1f ms (%d bytes), ratio %.3f (aim <= 1)\n' \
  "$t_med" "$sheets" "$(stat -c %s "$tmp/ours-turned.pdf")" "$(echo "$t_q * 1000" | bc -l)" \
  "$(stat -c %s "$tmp/qpdf-turned.pdf")" "$(echo "$t_med / ($t_q * 1000)" | bc -l)"

if [[ ! -x /usr/sbin/cupsd ]] || ! command -v lp >/dev/null; then
  not_measured "print_job: cupsd or lp missing (Debian package cups), so the hand-off figures"
  end_bench
fi
bash "$fixture" start "$tmp" > "$tmp/fixture.log" 2>&1 || { not_measured "print_job: cupsd did not start: $(tail -n 3 "$tmp/fixture.log")"; end_bench; }
export CUPS_SERVER="$tmp/cups.sock" HOME="$tmp" TMPDIR="$tmp"
unset LPDEST PRINTER
cupsdisable ZantorelPDF
read -r s_med s_best < <(ran "$bench" send "$tmp/ready.pdf" ZantorelPDF)
s_l=$(best_of_five lp -d ZantorelPDF "$tmp/ready.pdf")
s_o=$(best_of_five "$ours" send "$tmp/ready.pdf" --printer ZantorelPDF)
queued=$(lpstat -o ZantorelPDF | wc -l)
cancel -a ZantorelPDF
printf 'print_job: handing the job to CUPS: send_to_printer %s ms (median %s ms), lp -d %.1f ms, ratio %.2f (aim <= 1.5); the whole ztprint send run %.1f ms; %d jobs queued\n' \
  "$s_best" "$s_med" "$(echo "$s_l * 1000" | bc -l)" "$(echo "$s_best / ($s_l * 1000)" | bc -l)" \
  "$(echo "$s_o * 1000" | bc -l)" "$queued"
end_bench
