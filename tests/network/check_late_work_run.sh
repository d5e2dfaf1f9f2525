#!/usr/bin/env bash
# Checks a finished run of the test bed in the directory $1: the line that
# closes the run (in RunOutput.txt) counts as many I/Os requested as
# completed and aborted, none open, and every initiator's I/Os are accounted
# for in its outputs (check_soak_run.sh).
set -euo pipefail

dir=${1:?usage: check_late_work_run.sh RUN_DIRECTORY}
line=$(grep -a 'I/Os requested' "$dir/RunOutput.txt" | tail -1 || true)
if [[ ! $line =~ ([0-9]+)\ I/Os\ requested,\ ([0-9]+)\ completed,\ ([0-9]+)\ aborted\; ]]; then
  echo "late work check failed: no closing line with every I/O ended: ${line:-none}"
  exit 1
fi
requested=${BASH_REMATCH[1]} completed=${BASH_REMATCH[2]} aborted=${BASH_REMATCH[3]}
if (( requested == 0 || requested != completed + aborted )); then
  echo "late work check failed: $requested I/Os requested, $completed completed, $aborted aborted"
  exit 1
fi
echo "closing line: $requested I/Os requested = $completed completed + $aborted aborted"
exec "$(dirname "$0")/../soak/check_soak_run.sh" "$dir" any
