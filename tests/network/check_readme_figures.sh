#!/usr/bin/env bash
# Checks the figures that the README ($2) states for the default run against
# the run in the directory $1: its simulated time and events (from the run's
# printed output, RunOutput.txt), its host I/Os and remote copies (the
# requests of the hosts' and the arrays' initiators in ScsiInitiator.Finish)
# and the rows of its IoFail.txt, Dev1's cache hits and block reads and
# DC1_MAIL's reads read by position from the finish files, its warnings on
# stderr, and its closing line, which the README quotes as printed. Exits non-zero naming each figure that differs.
set -euo pipefail
dir=${1:?usage: check_readme_figures.sh RUN_DIRECTORY README}
readme=${2:?usage: check_readme_figures.sh RUN_DIRECTORY README}
finish=$dir/progData/finish/ScsiInitiator.Finish
iofail=$dir/progData/IoFail.txt

# shellcheck source=../shared/readme_text.sh
source "$(dirname "$0")/../shared/readme_text.sh"
number_of() { # a number written as a word or in digits
  case $1 in
    one) echo 1 ;; two) echo 2 ;; three) echo 3 ;; four) echo 4 ;; five) echo 5 ;;
    six) echo 6 ;; seven) echo 7 ;; eight) echo 8 ;; nine) echo 9 ;; *) echo "$1" ;;
  esac
}
requests_of() { # summed requests of the initiators whose path matches $1
  awk -v who="$1" '/^Velmora\./ { mine = $0 ~ who } mine && /IO Reqs/ { n += $NF } END { print n + 0 }' "$finish"
}

run_end=$(grep -oE 'No more events at t=[0-9.]+ s after [0-9]+ events' "$dir/RunOutput.txt")
run_time=$(sed -E 's/.*t=([0-9.]+) s.*/\1/' <<<"$run_end")
run_events=$(sed -E 's/.* after ([0-9]+) events/\1/' <<<"$run_end")
run_hosts=$(requests_of '\.Host[0-9]+\.Scsi$')
run_copies=$(requests_of '\.Dev[0-9]+\.Chip\[[0-9]+\]\.Scsi$')
run_fails=0
[[ -f $iofail ]] && run_fails=$(grep -cE '^ *[0-9]+ ' "$iofail")

failed=0
compare() { # what, stated, run
  if [[ $2 != "$3" ]]; then
    echo "README figures: the README says $2 $1, the run gives $3"
    failed=1
  else
    echo "README figures: $1 $2"
  fi
}
compare "simulated seconds" "$(stated '([0-9.]+) simulated seconds')" "$run_time"
compare "events" "$(stated '\(([0-9,]+) events\)')" "$run_events"
compare "host I/Os" "$(stated '([0-9,]+) host I/Os')" "$run_hosts"
compare "remote copies" "$(stated '([0-9,]+) remote copies')" "$run_copies"
if grep -q 'writes no `IoFail.txt`' <<<"$text"; then
  compare "IoFail.txt rows" 0 "$run_fails"
else
  compare "IoFail.txt rows" "$(number_of "$(stated '`IoFail.txt` holds ([a-z0-9]+) rows?')")" "$run_fails"
fi
# Dev1's block of a finish file ($1): from its path line to its empty line.
dev1_block() {
  awk '$0 == "Velmora.DataCtr1.Dev1" || $0 == "Velmora.DataCtr1.Dev1.CtrlMemCch" { on = 1 } on && NF == 0 { exit } on' "$1"
}
# The Total of row $2 in Dev1's block of the finish file $1.
dev1_total() { dev1_block "$1" | awk -v row="$2" '$1 == row { print $3 }'; }
# The figure of LUN $3 in row $2 of Dev1's block of the finish file $1, read
# as the README says: the header's k-th LUN is the row's (k+1)-th number.
dev1_lun_figure() {
  dev1_block "$1" | awk -v row="$2" -v lun="$3" '
    /^ +\| Total/ { sub(/^ +\| Total/, ""); for (k = 1; k <= NF; k++) if ($k == lun) at = k }
    $1 == row { print $(3 + at) }'
}
cache=$dir/progData/finish/CtrlMemCch.Finish
luns=$dir/progData/finish/DeviceLUNs.Finish
compare "Dev1 Read_Hit" "$(stated "Dev1's .Read_Hit. [^0-9]*([0-9]+) of its [0-9,]+ block reads")" \
  "$(dev1_total "$cache" Read_Hit)"
compare "Dev1 block reads" "$(stated "Dev1's .Read_Hit. [^0-9]*[0-9]+ of its ([0-9,]+) block reads")" \
  "$(dev1_total "$cache" Read_Req)"
mail_reads=$(stated "Dev1's DC1_MAIL, the third LUN of its header, has ([0-9,]+) reads")
compare "DC1_MAIL Read_Req by position" "$mail_reads" "$(dev1_lun_figure "$cache" Read_Req DC1_MAIL)"
compare "DC1_MAIL LunIo_Read_Req by position" "$mail_reads" "$(dev1_lun_figure "$luns" LunIo_Read_Req DC1_MAIL)"
# The warnings on stderr: only the copies that came before their remote LUN
# was announced, as many as the README says.
told=$(grep -c '^<!> Warning' "$dir/RunOutput.txt" || true)
copies=$(grep -c '^<!> Warning.*came before its remote copy was announced' "$dir/RunOutput.txt" || true)
compare "warnings on stderr" "$(number_of "$(stated 'and ([a-z0-9]+), printed on stderr too')")" "$told"
compare "warnings on stderr of copies not made" "$told" "$copies"
run_closing=$(grep -E '^\*\* [0-9]+ I/Os requested' "$dir/RunOutput.txt" | tail -n1)
if grep -qF -- "    $run_closing" "$readme"; then
  echo "README figures: closing line $run_closing"
else
  echo "README figures: the README does not quote the run's closing line \"$run_closing\""
  failed=1
fi
exit $failed
