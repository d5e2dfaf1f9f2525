#!/usr/bin/env bash
# The sweep's stuck-host check (stuck_hosts.awk) on made-up host rows: it
# names a host that holds I/O open and completes none from 3 s on while the
# quiet run completes some, a host whose run ended early with I/O open, and
# no other; a window under a second, to the run's last row, names nobody.
#   tests/soak/stuck_hosts_test.sh WORK_DIRECTORY
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
work=${1:?usage: stuck_hosts_test.sh WORK_DIRECTORY}
mkdir -p "$work"
# Rows "HOST TIME DONE OPEN" every 100 ms from 2.1 s to 6 s, DONE and OPEN
# from 3.1 s on as given (before: 5 done, 1 open); the run's Early ends at 2.5 s.
rows() {
  local host=$1 done=$2 open=$3 end=${4:-6000} t
  for (( t = 2100; t <= end; t += 100 )); do
    if (( t > 3000 )); then echo "$host $t $done $open"; else echo "$host $t 5 1"; fi
  done
}
{ rows Stuck 2 0; rows Busy 2 0; rows Slow 0 4; rows Idle 2 0; rows Early 2 0; } > "$work/quiet.hostio"
{ rows Stuck 0 7; rows Busy 1 7; rows Slow 0 4; rows Idle 0 0; rows Early 0 1 2500; } > "$work/run.hostio"

failures=0
expect() {
  local what=$1 from=$2 want=$3 got
  got=$(awk -v from="$from" -v period=100 -f "$here/stuck_hosts.awk" "$work/quiet.hostio" "$work/run.hostio" | sort | paste -sd' ')
  if [[ $got == "$want" ]]; then echo "ok $what"; else echo "FAIL $what: \"$got\", not \"$want\""; failures=$((failures + 1)); fi
}
expect "stuck and early-ended hosts named" 3000 "Early 1 60 1 Stuck 7 60 7"
expect "a window under a second names nobody" 5100 ""
# The run's statistics end at 3.5 s (its I/O phase ended), the quiet run's go on.
{ rows Stuck 0 7 3500; rows Busy 1 7 3500; } > "$work/run.hostio"
expect "a run whose statistics end within a second names nobody" 3000 ""

if (( failures )); then echo "stuck-host test: $failures cases failed"; exit 1; fi
echo "stuck-host test: all cases right"
