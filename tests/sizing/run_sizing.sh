#!/usr/bin/env bash
# The sizing bed: the default test bed (SOURCE) with no link events and no
# workload but Host4's, which reads Dev1's DC1_FILE (four 15,000 rpm disks,
# 8 KB blocks, 64 KB stripe depth, no mirror). Runs, each in its own copy
# under WORK/SEED:
#   gap50   400 random 8 KB reads, one every 50 ms: the response time alone
#   qd1     1,000 random 8 KB reads back to back, MaxRdWrIo 1: the rate at
#           queue depth one
#   deep    6,000 random 8 KB reads back to back, 64 in flight: the rate per
#           disk
#   deep64  the same with the disks' CMD_QUE_DPTH 64
#   seq     1,000 sequential 64 KB reads back to back, MaxRdWrIo 1: MB/s
# A rate is the reads over the span from the first request to the last
# completion, taken from Host4's .IoResp. The five runs are made at the
# shipped seed and at each of the seeds the README's table of sizing figures
# names in its heading ("seeds 1 to 5"). Each figure at the shipped seed is
# compared with the one the table states, rounded as the table writes it,
# and so are the least and the greatest over the other seeds with the
# table's spread; so is the result of the README's one-line command for a
# host's mean and 95th-percentile response.
# The cache what-if is the shipped bed itself, link events and all, at each
# seed that the README's sentence on halving Dev1's cache names ("from A to
# B ms at seed S"), with Dev1's CacheSize at 512 and at 256 MB: Host1's mean
# read response in each run is compared with A and B.
# What waiting I/Os cost in memory: at the shipped seed, one host offers
# 40,000 8 KB I/Os at once (Host4 reads or writes DC1_FILE, Host1 writes
# DC1_ORA_DATA), and each run's peak resident size (PEAK_MEMORY, the
# peak_memory program) over that of a run of one read, per I/O, is compared
# with the README's sentence on it, within a fifth.
# Usage: run_sizing.sh PROGRAM SOURCE WORK README PEAK_MEMORY [shipped]. With
# "shipped" (the sanitizer build, whose runs are many times slower and whose
# memory is the sanitizer's) only the shipped seed is run and checked, and
# the cache what-if and the memory runs are left out. Exits non-zero
# naming each figure that differs, and then keeps the copies.
set -euo pipefail
program=${1:?usage: run_sizing.sh PROGRAM SOURCE WORK README}
testbed=${2:?usage: run_sizing.sh PROGRAM SOURCE WORK README}
work=${3:?usage: run_sizing.sh PROGRAM SOURCE WORK README}
readme=${4:?usage: run_sizing.sh PROGRAM SOURCE WORK README PEAK_MEMORY}
peak_memory=${5:?usage: run_sizing.sh PROGRAM SOURCE WORK README PEAK_MEMORY}
only_shipped=${6:-}
here=$(cd "$(dirname "$0")" && pwd)
resp=progData/ioResp/Velmora.DataCtr1.Host4.Scsi.IoResp

# Keeps a host file's section [3] heading and column header, drops its rows.
empty_streams() {
  awk '/^\[3\]$/ { print; getline; print; skip = 1; next } skip && /^\[/ { skip = 0 } !skip' "$1" >"$1.new"
  mv "$1.new" "$1"
}

# Sets the column named $2 of the row after the header of section $3 in $1.
set_column() {
  awk -v col="$2" -v sec="$3" -v val="$4" '
    $0 == sec { print; getline; for (i = 1; i <= NF; i++) if ($i == col) c = i; print; getline; $c = val; print; next }
    { print }' "$1" >"$1.new"
  mv "$1.new" "$1"
}

# Sets the 16th value of the disk model's parameter file, CMD_QUE_DPTH (the
# first two lines are headings).
set_queue_depth() {
  awk -v val="$2" 'NR > 2 { for (i = 1; i <= NF; i++) if (++n == 16) $i = val } { print }' "$1" >"$1.new"
  mv "$1.new" "$1"
}

# A host's workload: COUNT I/Os of SIZE KB, block pattern BLOCKS, GAP ms
# apart, READS % of them reads (100), on LUN (DC1_FILE).
streams() {
  cat <<TABLES
[3]
LUN_WWN         IoNum   StartTime   IoPattern
${6:-DC1_FILE}    $1      0           Sizing

[3.1]
IoPattern   R/W   SizePattern   BlockPattern   GapPattern
Sizing      ${5:-100}   Size          Blocks         Gap

[3.1.1]
SizePattern   dist         RNG#   Par1   Par2   Par3
Size          const_size   0      $2     -      -

[3.1.2]
BlockPattern   dist   RNG#   Par1   Par2   Par3
Blocks         $3

[3.1.3]
GapPattern   dist        RNG#   MinGap   OnShape   OffShape   Load   Srcs   Par1   Par2   Par3
Gap          const_gap   2      -        -         -          -      -      $4     -      -
TABLES
}

# fresh_bed DIR [quiet]: a fresh copy of the shipped bed in DIR; with
# "quiet", the sizing link events and no host's own workload.
fresh_bed() {
  rm -rf "$1"
  mkdir -p "$1"
  find "$testbed" -maxdepth 1 -type f -exec cp {} "$1" \;
  if [[ ${2:-} == quiet ]]; then
    cp "$here/LinkEvents.txt" "$1"
    for f in "$1"/Host*.conf; do empty_streams "$f"; done
  fi
}

# run SEED NAME MAX_RD_WR_IO CMD_QUE_DPTH COUNT SIZE BLOCKS GAP
run() {
  local dir=$work/$1/$2
  fresh_bed "$dir" quiet
  sed -i -E "s/^seed = .*/seed = $1/" "$dir/omnetpp.ini"
  set_column "$dir/Host4.conf" MaxRdWrIo '[1]' "$3"
  awk '/^\[3\]$/ { exit } { print }' "$dir/Host4.conf" >"$dir/Host4.head"
  { cat "$dir/Host4.head"; streams "$5" "$6" "$7" "$8"; } >"$dir/Host4.conf"
  rm "$dir/Host4.head"
  set_queue_depth "$dir/VM36G15K.params.ini" "$4"
  (cd "$dir" && "$program" -f omnetpp.ini >stdout.txt 2>stderr.txt) || {
    echo "sizing: run $2 at seed $1 failed:"; tail -n 3 "$dir/stderr.txt"; exit 1; }
  if ! grep -q "^\*\* $5 I/Os requested, $5 completed, 0 aborted; no warnings" "$dir/stderr.txt"; then
    echo "sizing: run $2 at seed $1 did not end clean:"; tail -n 1 "$dir/stderr.txt"; exit 1
  fi
  local others
  others=$(find "$dir/progData/ioResp" -type f ! -name "$(basename "$resp")" | wc -l)
  [[ $others -eq 0 ]] || { echo "sizing: run $2 at seed $1: initiators other than Host4 did I/O"; exit 1; }
}

# cache_run SEED MB: the shipped bed at SEED with Dev1's cache of MB; Host1's
# mean read response goes to WORK/cache/SEED-MB/read_ms.
cache_run() {
  local dir=$work/cache/$1-$2
  fresh_bed "$dir"
  sed -i -E "s/^seed = .*/seed = $1/" "$dir/omnetpp.ini"
  set_column "$dir/Dev1.conf" CacheSize '[3]' "$2"
  (cd "$dir" && "$program" -f omnetpp.ini >stdout.txt 2>stderr.txt) || {
    echo "sizing: the shipped bed at seed $1 with Dev1's cache of $2 MB failed:"; tail -n 3 "$dir/stderr.txt"; exit 1; }
  awk 'NR > 2 && $3 != "-" && $6 == "Rd" { n++; s += $3 } END { printf "%.6f", s / n }' \
    "$dir/progData/ioResp/Velmora.DataCtr1.Host1.Scsi.IoResp" >"$dir/read_ms"
}

# memory_run NAME HOST LUN COUNT READS LIMIT: the bed at the shipped seed
# with no workload but HOST's, COUNT 8 KB I/Os (READS % reads) offered at
# once to LUN, run to the simulated time LIMIT; the run's peak resident size
# in KB goes to WORK/memory/NAME/peak_kb.
memory_run() {
  local dir=$work/memory/$1
  fresh_bed "$dir" quiet
  sed -i -E "s/^sim-time-limit = .*/sim-time-limit = $6/" "$dir/omnetpp.ini"
  awk '/^\[3\]$/ { exit } { print }' "$dir/$2.conf" >"$dir/head"
  { cat "$dir/head"; streams "$4" 8 "intuniform 1 0 17929471 -" 0 "$5" "$3"; } >"$dir/$2.conf"
  rm "$dir/head"
  (cd "$dir" && "$peak_memory" "$program" -f omnetpp.ini >stdout.txt 2>stderr.txt) || {
    echo "sizing: memory run $1 failed:"; tail -n 3 "$dir/stderr.txt"; exit 1; }
  if ! grep -qE " 0 aborted[,;].* no warnings" "$dir/stderr.txt"; then
    echo "sizing: memory run $1 did not end clean:"; grep 'I/Os requested' "$dir/stderr.txt"; exit 1
  fi
  sed -n 's/^peak_memory: \([0-9]*\) KB$/\1/p' "$dir/stderr.txt" >"$dir/peak_kb"
}

mean_ms() { awk 'NR > 2 { n++; s += $3 } END { printf "%.6f", s / n }' "$1/$resp"; }
rate() { # reads per second over the span from the first request to the last completion
  awk 'NR > 2 { n++; if (n == 1 || $2 < t0) t0 = $2; if ($2 + $3 > t1) t1 = $2 + $3 }
       END { printf "%.6f", n * 1000 / (t1 - t0) }' "$1/$resp"
}
megabytes_per_second() {
  awk 'NR > 2 { kb += $4; if (NR == 3 || $2 < t0) t0 = $2; if ($2 + $3 > t1) t1 = $2 + $3 }
       END { printf "%.6f", kb / 1024 * 1000 / (t1 - t0) }' "$1/$resp"
}

# The five runs at SEED, then their figures in WORK/SEED/figures, one a line
# in the order of the README's table.
measure() {
  local seed=$1 at=$work/$1
  run "$seed" gap50 64 16 400 8 "intuniform 1 0 17929471 -" 50
  run "$seed" qd1 1 16 1000 8 "intuniform 1 0 17929471 -" 0
  run "$seed" deep 64 16 6000 8 "intuniform 1 0 17929471 -" 0
  run "$seed" deep64 64 64 6000 8 "intuniform 1 0 17929471 -" 0
  run "$seed" seq 1 16 1000 64 "seq_block 1 0 - -" 0
  {
    mean_ms "$at/gap50"; echo
    rate "$at/qd1"; echo
    awk -v r="$(rate "$at/deep")" 'BEGIN { printf "%.6f\n", r / 4 }'
    awk -v r="$(rate "$at/deep64")" 'BEGIN { printf "%.6f\n", r / 4 }'
    megabytes_per_second "$at/seq"; echo
  } >"$at/figures"
}

failed=0
shipped=$(awk -F ' *= *' '$1 == "seed" { print $2 }' "$testbed/omnetpp.ini")
# The table's heading: | sizing run | seed S | seeds FIRST to LAST |
heading=$(grep -E '^ *\| sizing run \| seed [0-9]+ \| seeds [0-9]+ to [0-9]+ \|' "$readme" | head -n1) || true
if [[ -z $heading ]]; then
  echo "sizing figures: the README has no table of sizing figures headed \"| sizing run | seed S | seeds A to B |\""
  exit 1
fi
read -r stated_seed first last < <(sed -E 's/.*\| seed ([0-9]+) \| seeds ([0-9]+) to ([0-9]+) \|.*/\1 \2 \3/' <<<"$heading")
if [[ $stated_seed != "$shipped" ]]; then
  echo "sizing figures: the README's table is of seed $stated_seed, the shipped omnetpp.ini has seed $shipped"
  failed=1
fi

seeds=("$shipped")
if [[ $only_shipped != shipped ]]; then
  for ((s = first; s <= last; s++)); do seeds+=("$s"); done
fi
# The README's figures of halving Dev1's cache: "from A to B ms at seed S".
# shellcheck source=../shared/readme_text.sh
source "$here/../shared/readme_text.sh"
cache_figures=()
if [[ $only_shipped != shipped ]]; then
  halving=$(grep -oE "halving Dev1's cache .*ctest .velmora_sizing_figures. makes these runs" <<<"$text" | head -n1) || true
  mapfile -t cache_figures < <(grep -oE 'from [0-9.]+ to [0-9.]+ ms at seed [0-9]+' <<<"$halving" |
    sed -E 's/from ([0-9.]+) to ([0-9.]+) ms at seed ([0-9]+)/\3 \1 \2/')
  if [[ ${#cache_figures[@]} -eq 0 ]]; then
    echo "sizing figures: the README gives no Host1 read response for halving Dev1's cache (\"from A to B ms at seed S\")"
    failed=1
  fi
fi

# The I/Os offered at once in the runs of what waiting I/Os cost in memory.
if [[ $only_shipped != shipped ]]; then
  memory_ios=$(stated 'with ([0-9,]+) 8 KB I/Os offered at once') || { echo "sizing figures: $memory_ios"; exit 1; }
fi

pids=()
for s in "${seeds[@]}"; do
  measure "$s" &
  pids+=($!)
done
for figures in "${cache_figures[@]}"; do
  read -r s _ _ <<<"$figures"
  for mb in 512 256; do
    cache_run "$s" "$mb" &
    pids+=($!)
  done
done
# What waiting I/Os cost in memory: as many I/Os as the README says offered
# at once, against a run of one read. The reads wait at Host4 for a slot;
# the run stops at 5 s, long after the last of them was offered. The writes
# run to their end.
if [[ $only_shipped != shipped ]]; then
  memory_run one Host4 DC1_FILE 1 100 5s &
  pids+=($!)
  memory_run reads Host4 DC1_FILE $memory_ios 100 5s &
  pids+=($!)
  memory_run writes Host4 DC1_FILE $memory_ios 0 200s &
  pids+=($!)
  memory_run mirrored Host1 DC1_ORA_DATA $memory_ios 0 200s &
  pids+=($!)
fi
for pid in "${pids[@]}"; do wait "$pid" || exit 1; done

# Column COLUMN (2: at the shipped seed, 3: the spread) of the table's row
# whose first column begins with LABEL.
cell() {
  grep -E "^ *\| $1" "$readme" | head -n1 | awk -F '|' -v c="$(($2 + 1))" '{ print $c }' | tr -d ','
}
# The N-th number of a text.
number() { grep -oE '[0-9]+(\.[0-9]+)?' <<<"$1" | sed -n "${2}p"; }
# The measured figure rounded as the stated one is written.
rounded_as() {
  local decimals=0 whole=${1%%.*}
  [[ $1 == *.* ]] && decimals=$((${#1} - ${#whole} - 1))
  awk -v x="$2" -v d="$decimals" 'BEGIN { printf "%.*f", d, x }'
}
compare() { # what, stated, measured
  if [[ -z $2 || $2 != "$(rounded_as "$2" "$3")" ]]; then
    echo "sizing figures: the README says ${2:-nothing} for $1, the bed gives $3"
    failed=1
  else
    echo "sizing figures: $1 $2 ($3)"
  fi
}
labels=("one read every 50 ms" "back to back at queue depth one" "back to back with 64 in flight"
  "the same with \`CMD_QUE_DPTH\` 64" "one sequential stream")
units=("ms" "reads per second" "reads per second per disk" "reads per second per disk" "MB/s")
for k in "${!labels[@]}"; do
  line=$((k + 1))
  at_shipped=$(sed -n "${line}p" "$work/$shipped/figures")
  least='' most=''
  for s in "${seeds[@]:1}"; do
    x=$(sed -n "${line}p" "$work/$s/figures")
    least=$(awk -v a="${least:-$x}" -v b="$x" 'BEGIN { print (b < a ? b : a) }')
    most=$(awk -v a="${most:-$x}" -v b="$x" 'BEGIN { print (b > a ? b : a) }')
  done
  what="${units[k]}, ${labels[k]}"
  compare "$what, seed $shipped" "$(number "$(cell "${labels[k]}" 2)" 1)" "$at_shipped"
  [[ ${#seeds[@]} -gt 1 ]] || continue
  spread=$(cell "${labels[k]}" 3)
  compare "$what, least over seeds $first to $last" "$(number "$spread" 1)" "$least"
  compare "$what, greatest over seeds $first to $last" "$(number "$spread" 2)" "$most"
done

for figures in "${cache_figures[@]}"; do
  read -r s full half <<<"$figures"
  compare "ms, Host1's mean read response with Dev1's cache of 512 MB, seed $s" "$full" \
    "$(cat "$work/cache/$s-512/read_ms")"
  compare "ms, Host1's mean read response with Dev1's cache of 256 MB, seed $s" "$half" \
    "$(cat "$work/cache/$s-256/read_ms")"
done

# The memory figures are stated rounded ("about"): each may differ from the
# measured one by a fifth.
near() { # what, stated, measured
  if [[ -z $2 ]] || ! awk -v s="$2" -v m="$3" 'BEGIN { exit !(m >= s * 0.8 && m <= s * 1.2) }'; then
    echo "sizing figures: the README says about ${2:-nothing} for $1, the bed gives $3"
    failed=1
  else
    echo "sizing figures: $1 about $2 ($3)"
  fi
}
if [[ $only_shipped != shipped ]]; then
  one=$(cat "$work/memory/one/peak_kb")
  near "MB, the peak of a run of one read" "$(stated 'a run of one read, about ([0-9.]+) MB')" \
    "$(awk -v k="$one" 'BEGIN { printf "%.1f", k / 1024 }')"
  labels=("a read waiting at Host4" "a write to DC1_FILE" "a write to DC1_ORA_DATA")
  for k in 0 1 2; do
    run=$(sed -n "$((k + 1))p" <<<$'reads\nwrites\nmirrored')
    per=$(awk -v p="$(cat "$work/memory/$run/peak_kb")" -v o="$one" -v n=$memory_ios 'BEGIN { printf "%.2f", (p - o) / n }')
    near "KB, ${labels[k]}" "$(stated "about ([0-9.]+) KB for ${labels[k]}")" "$per"
  done
fi

# The README's one-line command for a host's mean and 95th-percentile
# response, on the run at 50 ms gaps at the shipped seed, against the mean
# computed here.
gap50=$work/$shipped/gap50
command=$(grep -E "^ +awk 'NR > 2 .*IoResp" "$readme" | head -n1 | sed -E 's/^ +//') || true
if [[ -z $command ]]; then
  echo "sizing figures: the README gives no one-line command for a host's response"
  failed=1
else
  file=$(grep -oE '[^ ]+\.IoResp' <<<"$command" | head -n1)
  got=$(cd "$gap50" && bash -c "${command//$file/$resp}")
  want=$(awk -v m="$(mean_ms "$gap50")" 'BEGIN { printf "mean %.3f ms", m }')
  p95=$(awk 'NR > 2 { print $3 }' "$gap50/$resp" | sort -g | awk '{ t[NR] = $1 } END { printf "%.3f", t[int(NR * 0.95 + 0.9999)] }')
  if [[ $got != "$want, 95th percentile $p95 ms" ]]; then
    echo "sizing figures: the README's command gives \"$got\", not \"$want, 95th percentile $p95 ms\""
    failed=1
  else
    echo "sizing figures: the README's command gives \"$got\""
  fi
fi
# The runs' copies are kept when a figure differs, to be looked into.
[[ $failed -ne 0 ]] || rm -rf "$work"
exit $failed
