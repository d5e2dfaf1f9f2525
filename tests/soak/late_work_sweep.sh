#!/usr/bin/env bash
# The late-work sweep: runs copies of the shipped test bed (examples/default)
# with slow, fast and distant settings and prints one line per run, a summary
# by outcome and each distinct failure. Not part of ctest: the 248 runs take
# some minutes at -j 4 on the release build, hours on the sanitizer build
# (--quick: 29 runs).
#   tests/soak/late_work_sweep.sh [--quick] [--binary PATH] [-j N] [-o DIR] [-k]
#                                 [--sim-time-limit S] [--cpu-time-limit S] [--only REGEX]
#   --binary          the program (build/release/env/velmora_cmd; give the
#                     sanitizer build's to look for its reports)
#   -j                runs at a time (nproc / 2)
#   -o                where the runs go (a new directory under /tmp)
#   -k                keep every run's directory (else only the failed ones')
#   --sim-time-limit  each run's (20s); --cpu-time-limit each run's (300, s);
#                     timeout(1) kills a run at twice the CPU limit and a minute
#   --only            run only the planned runs whose names match
#   --list            print the plan and stop
# A run is named MODEL-CLOCK-EVENTS or edtovV-BED:
#   MODEL   host (HostCpu), board (ChipCpu), cmc (CmcCpu), switch (FcSwAsic),
#           centre (SwCpu), ports (FcHba2G and FcArrayPort), all (the seven)
#   CLOCK   cpuV (CPU_Clock V MHz), x1000 and x300 (both clocks that much
#           slower than shipped), top (CPU_Clock 100000), mem0.1 (MEM_Clock 0.1)
#   EVENTS  shipped (LinkEvents.txt), none, or sN (make_campaign_events.sh N:
#           host, array and inter-switch ports drop at random)
#   edtovV  E_D_TOV V ms on every switch with the shipped link events, on the
#           shipped bed, on "lun58" (Dev1's DC1_FILE striped over 58 disks:
#           ten disks in each group, DC1_BACKUP on two) or on "far" (the three
#           sites 14,499 km apart)
# Outcomes: ok (exit 0, ended by itself or at a limit, no error, leak or
# sanitizer report, requested = completed + aborted + open in the closing
# line and in finish/ScsiInitiator.Finish); refused (a "<!> Error" before the
# first event: no warning row, or only rows at t=0); error (one after it);
# leak; sanitizer; unbalanced; timeout (killed by timeout(1)); exit-N; no-end;
# untold (a login given up, "PLOGI Exceeds the maximum retry attempts!", and
# no line of the run's output names E_D_TOV, CPU_Clock or MEM_Clock; such a
# line, when there is one, is shown below the run's). The columns: name,
# outcome, how the run ended and when (a run that stopped: its last warning's
# time), exit code, wall time, I/Os requested = completed + aborted + open,
# the first error. Exits non-zero when a run is neither ok nor refused.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source_dir=$here/../../examples/default
program=$here/../../build/release/env/velmora_cmd
jobs=$(( $(nproc) / 2 )); (( jobs > 0 )) || jobs=1
out="" keep=0 quick=0 list=0 only="" sim_limit=20s cpu_limit=300
while (( $# )); do
  case $1 in
    --quick) quick=1 ;;
    --list) list=1 ;;
    --binary) program=$2; shift ;;
    -j) jobs=$2; shift ;;
    -o) out=$2; shift ;;
    -k) keep=1 ;;
    --sim-time-limit) sim_limit=$2; shift ;;
    --cpu-time-limit) cpu_limit=${2%s}; shift ;;
    --only) only=$2; shift ;;
    *) sed -n '2,/^set /p' "$0" | sed '$d'; exit 2 ;;
  esac
  shift
done

declare -A model_files=(
  [host]="HostCpu.ini" [board]="ChipCpu.ini" [cmc]="CmcCpu.ini" [switch]="FcSwAsic.ini"
  [centre]="SwCpu.ini" [ports]="FcHba2G.ini FcArrayPort.ini"
  [all]="HostCpu.ini ChipCpu.ini CmcCpu.ini FcSwAsic.ini SwCpu.ini FcHba2G.ini FcArrayPort.ini")
models=(host board cmc switch centre ports all)
clocks=(cpu0.001 cpu0.01 cpu0.1 cpu0.3 cpu1 cpu3 x1000 x300 top mem0.1)
edtovs=(1 3 10 60 96 1000)

# The runs, one name a line.
plan() {
  local m c i seed=720
  if (( quick )); then
    for c in "${clocks[@]}"; do echo "all-$c-shipped"; done
    i=700
    for m in "${models[@]}"; do echo "$m-x1000-s$((i++))"; done
    for m in host board cmc switch centre ports; do echo "$m-cpu0.3-none"; done
    echo edtov1-shipped; echo edtov3-shipped; echo edtov3-lun58
    echo edtov60-far; echo edtov96-far; echo edtov1000-far
    return
  fi
  for m in "${models[@]}"; do
    for c in "${clocks[@]}"; do
      echo "$m-$c-none"; echo "$m-$c-shipped"; echo "$m-$c-s$((seed++))"
    done
  done
  for (( i = 700; i < 720; i++ )); do echo "all-x1000-s$i"; done
  for bed in shipped lun58 far; do
    for i in "${edtovs[@]}"; do echo "edtov$i-$bed"; done
  done
}

# Prints the table edits (apply_table_edits.awk) of the run named $1.
edits() {
  local name=$1 f v i model clock
  if [[ $name =~ ^edtov([0-9]+)-(.*)$ ]]; then
    v=${BASH_REMATCH[1]}
    for (( i = 1; i <= 12; i++ )); do echo "Sw$i.conf [1] 1 3 $v"; done
    if [[ ${BASH_REMATCH[2]} == lun58 ]]; then
      for (( i = 1; i <= 8; i++ )); do echo "Dev1.conf [5] $i 5 10"; done
    fi
    return
  fi
  IFS=- read -r model clock _ <<< "$name"
  for f in ${model_files[$model]}; do
    case $clock in
      cpu*) echo "$f [1] 1 1 ${clock#cpu}" ;;
      mem*) echo "$f [1] 1 2 ${clock#mem}" ;;
      top) echo "$f [1] 1 1 100000" ;;
      x*) v=$(awk -v x="${clock#x}" 'BEGIN { printf "%.10g", 1 / x }')
          echo "$f [1] 1 1 *$v"; echo "$f [1] 1 2 *$v" ;;
    esac
  done
}

# Makes the copy of the bed for the run $1 in the directory $2.
make_bed() {
  local name=$1 dir=$2 disks
  mkdir -p "$dir" && find "$source_dir" -maxdepth 1 -type f -exec cp -t "$dir" {} + || return 1
  edits "$name" > "$dir/sweep.edits"
  [[ -s $dir/sweep.edits ]] && { awk -f "$here/apply_table_edits.awk" "$dir/sweep.edits" "$source_dir" "$dir" || return 1; }
  sed -i -e "s/^sim-time-limit = .*/sim-time-limit = $sim_limit/" \
         -e "s/^cpu-time-limit = .*/cpu-time-limit = ${cpu_limit}s/" "$dir/omnetpp.ini"
  case $name in
    *-none) echo "; no link events" > "$dir/LinkEvents.txt" ;;
    *-s[0-9]*) "$here/make_campaign_events.sh" "${name##*-s}" > "$dir/LinkEvents.txt" &&
               sed -i 's/^Velmora.maxLinkEv = .*/Velmora.maxLinkEv = 6/' "$dir/omnetpp.ini" ;;
    *-far) sed -i -E 's/^(Velmora.dist[C0-9]+ = ).*/\114499/' "$dir/omnetpp.ini" ;;
    *-lun58)
      # Every disk of Dev1 that DC1_ORA_DATA, DC1_ORA_LOG, DC1_MAIL and a
      # two-disk DC1_BACKUP leave: 58 of the 80. A row of single spaces
      # stays within the reader's 255 characters.
      disks=$(for a in 0 1; do for g in 0 1 2 3; do for d in 0 1 2 3 4 5 6 7 8 9; do echo "$a$g$d"; done; done; done |
              grep -vxE '[01][0-3][02]|[01][01]1|1[01]3' | paste -sd,)
      sed -i -e "s/^DC1_FILE .*/DC1_FILE 58 8 64 64 $disks -/" \
             -e "s/^DC1_BACKUP .*/DC1_BACKUP 2 64 16 256 103,113 -/" "$dir/Dev1.conf" ;;
  esac
}

# The first line of $2 matching the extended regular expression $1.
first() { grep -a -m1 -E "$1" "$2" | cut -c1-300; }

# Runs $1 and writes its line(s) to $out/$1.result: name, outcome, how it
# ended, exit code, wall seconds, I/O accounting and the first error.
run_one() {
  local name=$1 dir=$out/$1 rc=0 start end=""
  rm -rf "$dir"
  if ! make_bed "$name" "$dir"; then
    printf '%s\tno-bed\t-\t-\t-\t-\tthe bed could not be made\n' "$name" > "$out/$name.result"; return
  fi
  start=$(date +%s.%N)
  (cd "$dir" && timeout -k 10 $(( cpu_limit * 2 + 60 )) "$program" -f omnetpp.ini > stdout.txt 2> stderr.txt) || rc=$?
  local wall err=$dir/stderr.txt
  wall=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.0f", b - a }')
  local outcome=""
  local error leak san closing stop hint balance gaveup warnings=$dir/progData/Warnings.txt
  error=$(first '^<!> Error' "$err")
  leak=$(first 'leaked' "$err")
  san=$(first 'ERROR: (Address|Leak|Thread|Memory)Sanitizer|runtime error:' "$err")
  closing=$(first 'I/Os requested' "$err")
  stop=$(first '^(\*\*|<!>) .* at t=[0-9.]+ s after [0-9]+ events' "$err")
  case $stop in
    *"No more events"*) end="by-itself" ;;
    *"Simulation time limit"*) end="sim-limit" ;;
    *"CPU time limit"*|*"cpu time limit"*) end="cpu-limit" ;;
    ?*) end="other" ;;
    *) end="stopped" ;;
  esac
  if [[ $stop =~ t=([0-9.]+) ]]; then end="$end@${BASH_REMATCH[1]}s"
  elif [[ -f $warnings ]]; then end="$end@~$(awk 'END { printf "%.3f", $2 / 1000 }' "$warnings")s"
  fi
  gaveup=$(grep -a -c -E '(PLOGI|FLOGI|FDISC) Exceeds the maximum retry' "$warnings" 2> /dev/null)
  balance=$(check_balance "$dir" "$closing")
  # A model error ends the modules with the messages in their hands, which
  # LeakSanitizer then reports: the error is the outcome.
  if [[ -n $san && -z $error ]]; then outcome=sanitizer
  elif (( rc == 124 || rc == 137 )); then outcome=timeout
  elif [[ -n $error && $end =~ ^stopped(@~0\.000s)?$ ]]; then outcome=refused
  elif [[ -n $error ]]; then outcome=error
  elif (( rc != 0 )); then outcome=exit-$rc
  elif [[ -n $leak ]]; then outcome=leak
  elif [[ $end == stopped* ]]; then outcome=no-end
  elif [[ $balance != ok* ]]; then outcome=unbalanced
  fi
  hint=$(grep -a -v -E '^(<!> Warning: [a-z-]+ in section|\*\* t=)' "$err" | first 'E_D_TOV|CPU_Clock|MEM_Clock' -)
  if [[ -z ${outcome:-} ]]; then
    if (( ${gaveup:-0} > 0 )) && [[ -z $hint ]]; then outcome=untold; else outcome=ok; fi
  fi
  (( ${gaveup:-0} == 0 )) || balance="$balance, $gaveup logins given up"
  [[ -z $san || -z $error ]] || balance="$balance, a sanitizer report after it"
  {
    printf '%s\t%s\t%s\t%s\t%ss\t%s\t%s\n' "$name" "$outcome" "$end" "$rc" "$wall" "$balance" \
      "${error:-${san:-${leak:-$(tail -n1 "$err" | cut -c1-200)}}}"
    [[ -z $hint ]] || printf '%s\t  names a setting: %s\n' "$name" "$hint"
  } > "$out/$name.result"
  if [[ $outcome == ok ]] && (( !keep )); then rm -rf "$dir"; fi
}

# "ok R=C+A+O" when the closing line $2 and the initiators' finish file in
# $1 count the same I/Os, each requested one completed, aborted or open;
# else what disagrees.
check_balance() {
  local dir=$1 line=$2 r c a o
  [[ -n $line ]] || { echo "no closing line"; return; }
  [[ $line =~ ([0-9]+)\ I/Os\ requested,\ ([0-9]+)\ completed,\ ([0-9]+)\ aborted(,\ ([0-9]+)\ open)? ]] ||
    { echo "closing line unread"; return; }
  r=${BASH_REMATCH[1]} c=${BASH_REMATCH[2]} a=${BASH_REMATCH[3]} o=${BASH_REMATCH[5]:-0}
  (( r == c + a + o )) || { echo "closing $r!=$c+$a+$o"; return; }
  local finish=$dir/progData/finish/ScsiInitiator.Finish
  [[ -f $finish ]] || { echo "no ScsiInitiator.Finish"; return; }
  awk -v r="$r" -v c="$c" -v a="$a" -v o="$o" -F': *' '
    / IO Reqs / { R += $2 } / IOs succ / { C += $2 } / IOs abrt / { A += $2 } / IOs (open|wait) / { O += $2 }
    END {
      if (R != r || C != c || A != a || O != o) printf "finish %d=%d+%d+%d, closing %d=%d+%d+%d\n", R, C, A, O, r, c, a, o
      else printf "ok %d=%d+%d+%d\n", r, c, a, o
    }' "$finish"
}

mapfile -t runs < <(plan | grep -E -- "${only:-.}")
if (( list )); then printf '%s\n' "${runs[@]}"; echo "${#runs[@]} runs"; exit 0; fi
[[ -x $program ]] || { echo "late_work_sweep: no program $program (--binary)"; exit 2; }
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
[[ -n $out ]] || out=$(mktemp -d /tmp/velmora-sweep.XXXXXX)
mkdir -p "$out" && out=$(cd "$out" && pwd)
echo "late_work_sweep: ${#runs[@]} runs of $program, $jobs at a time, in $out"

for name in "${runs[@]}"; do
  while (( $(jobs -rp | wc -l) >= jobs )); do wait -n; done
  run_one "$name" &
done
wait

printf '%s\n' "${runs[@]}" | while read -r name; do cat "$out/$name.result"; done > "$out/table.txt"
awk -F'\t' 'NR == 1 { printf "%-24s %-10s %-22s %-4s %-6s %-28s %s\n", "run", "outcome", "end", "exit", "wall", "I/Os", "first error or last line" }
  $2 ~ /^ / { print "    " substr($2, 3); next }
  { printf "%-24s %-10s %-22s %-4s %-6s %-28s %s\n", $1, $2, $3, $4, $5, $6, $7 }' "$out/table.txt"
echo
awk -F'\t' '$2 !~ /^ / { n[$2]++; total++ } END { for (o in n) printf "%-12s %d\n", o, n[o]; printf "%-12s %d\n", "runs", total }' \
  "$out/table.txt" | sort | tee "$out/summary.txt"
# Each distinct failure (its outcome and first error, module path left out)
# with its count and the first run that met it.
awk -F'\t' '$2 !~ /^( |ok$|refused$)/ {
    what = $2 ": " ($2 == "untold" ? "logins given up, no line names the setting" : $7)
    sub(/<!> Error in module [^:]*: /, "", what)
    if (!(what in n)) { order[++k] = what; first[what] = $1 }
    n[what]++
  }
  END {
    if (k) print "\ndistinct failures (rerun one with --only '\''^NAME$'\'' -k):"
    for (i = 1; i <= k; i++) printf "%4d  %s  (first: %s)\n", n[order[i]], order[i], first[order[i]]
  }' "$out/table.txt" | tee -a "$out/summary.txt"
# Non-zero when a run ended otherwise than ok or refused.
awk -F'\t' '$2 !~ /^( |ok$|refused$)/ { bad = 1 } END { exit bad }' "$out/table.txt"
