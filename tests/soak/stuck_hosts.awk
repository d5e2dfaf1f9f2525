# Names the hosts of a run with link events that hold I/O open and complete
# none from the time FROM (ms) on, while the same bed without link events
# completes I/O in that time. The window ends with the run's last row: its
# statistics end with its I/O phase, which the bed's own rule may end while
# the run goes on, and nothing after that can be judged; a host whose rows
# end before the run's keeps what it held open.
#   awk -v from=MS -v period=MS -f stuck_hosts.awk QUIET.hostio RUN.hostio
# Each file has a row "HOST TIME DONE OPEN" per host and statistics period
# (IoOpen files): TIME (ms) ends the period, DONE counts the I/Os completed
# in it, OPEN those open or waiting at its end. Prints one line per such
# host: "HOST OPEN QUIET_DONE LEFT" (its most I/Os open, what the quiet run
# completed, what it still held open at its last row: 0 when every one of
# them was aborted), nothing when the window is shorter than a second.
FNR == 1 { file++ }
file == 1 {
  if ($2 - period >= from) quietAt[$1, $2] = $3
  next
}
{
  if ($2 > end) end = $2
  hosts[$1] = 1
  lastOpen[$1] = $4
  if ($2 - period < from) next
  done[$1] += $3
  if ($4 > most[$1]) most[$1] = $4
}
END {
  if (end - from < 1000) exit
  for (key in quietAt) {
    split(key, part, SUBSEP)
    if (part[2] <= end) quiet[part[1]] += quietAt[key]
  }
  for (h in hosts) {
    if (lastOpen[h] > most[h]) most[h] = lastOpen[h]
    if (most[h] > 0 && done[h] == 0 && quiet[h] > 0) print h, most[h], quiet[h], lastOpen[h]
  }
}
