#!/usr/bin/env bash
# The late-work sweep: runs copies of the shipped test bed (examples/default)
# with slow processor models, with and without link events, and prints one
# line per run, a summary by outcome and setting group and each distinct
# failure. Not part of ctest: the 162 runs take a few minutes at -j 3 on
# the release build (eight with --sim-time-limit 120s), hours on the
# sanitizer build (--quick: 26 runs).
#   tests/soak/late_work_sweep.sh [--quick|--earlier] [--binary PATH] [-j N] [-o DIR] [-k]
#                                 [--sim-time-limit S] [--cpu-time-limit S] [--only REGEX]
#   --binary          the program (build/release/env/velmora_cmd; give the
#                     sanitizer build's to look for its reports)
#   -j                runs at a time (nproc / 2)
#   -o                where the runs go (a new directory under /tmp)
#   -k                keep every run's directory (else only the failed ones')
#   --sim-time-limit  each run's (20s; 120s, the bed's own, lets a slowed host
#                     that comes back late do so before the stuck check judges
#                     it); --cpu-time-limit each run's (300, s); timeout(1)
#                     kills a run at twice the CPU limit and a minute
#   --only            run only the planned runs whose names match
#   --list            print the plan and stop
#   --earlier         the earlier plan (248 runs: faster and memory-starved
#                     clocks, the shipped link events, E_D_TOV beds)
# The plan: each model below at each of the clocks x1000, x300, cpu0.002,
# cpu0.02, cpu0.2 and cpu2 without link events; seeds 900 to 959, one after
# the other over these 42 settings, each once with rN and once with dN events.
# A run is named MODEL-CLOCK-EVENTS or edtovV-BED:
#   MODEL   host (HostCpu), board (ChipCpu), cmc (CmcCpu), switch (FcSwAsic),
#           centre (SwCpu), ports (FcHba2G and FcArrayPort), all (the seven)
#   CLOCK   cpuV (CPU_Clock V MHz), x1000 and x300 (both clocks that much
#           slower than shipped), top (CPU_Clock 100000), mem0.1 (MEM_Clock 0.1)
#   EVENTS  none, shipped (LinkEvents.txt), or make_campaign_events.sh N:
#           sN (host, array and inter-switch ports drop at random, some for
#           good), rN (the same draw, every port back and all over by 9 s),
#           dN (a port drops or comes back every 50 to 200 ms of the bed from
#           1 s to 8 s, each drop about a second, the shortest the reader
#           allows, and shorter than a slowed processor's backlog)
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
# line, when there is one, is shown below the run's). Two checks add to the
# outcome ("error+stuck"): stuck (a host holds I/O open and completes none
# from 3 s after the run's last link event to the end, while the same
# setting's run without link events completes I/O in that time; per host,
# from progData/ioOpen) and relogin (a run without link events in which a
# host asks for a new login, "completed nothing since SCSI_IO", a port logs
# in to a peer still logged in more often than PLOGIs timed out, or one logs
# out a peer that holds no login with it). The columns: name, outcome, how the run
# ended and when (a run that stopped: its last warning's time), exit code,
# wall time, I/Os requested = completed + aborted + open, the first error;
# below a run, the hosts found stuck and its re-login counts. Exits non-zero
# when a run is neither ok nor refused.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source_dir=$here/../../examples/default
program=$here/../../build/release/env/velmora_cmd
jobs=$(( $(nproc) / 2 )); (( jobs > 0 )) || jobs=1
out="" keep=0 quick=0 earlier=0 list=0 only="" sim_limit=20s cpu_limit=300
while (( $# )); do
  case $1 in
    --quick) quick=1 ;;
    --earlier) earlier=1 ;;
    --list) list=1 ;;
    --binary) program=$2; shift ;;
    -j) jobs=$2; shift ;;
    -j[0-9]*) jobs=${1#-j} ;;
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
clocks=(x1000 x300 cpu0.002 cpu0.02 cpu0.2 cpu2)
first_seed=900 seeds=60
earlier_clocks=(cpu0.001 cpu0.01 cpu0.1 cpu0.3 cpu1 cpu3 x1000 x300 top mem0.1)
edtovs=(1 3 10 60 96 1000)

# The runs, one name a line.
plan() {
  local m c i setting
  if (( earlier )); then earlier_plan; return; fi
  if (( quick )); then
    for c in "${clocks[@]}"; do echo "all-$c-none"; echo "all-$c-d$((first_seed + 42))"; done
    for m in "${models[@]}"; do echo "$m-x1000-r$((first_seed + 43))"; done
    for m in host board cmc switch centre ports; do echo "$m-cpu0.2-none"; done
    echo "ports-cpu0.2-d$((first_seed + 44))"
    return
  fi
  local settings=()
  for m in "${models[@]}"; do for c in "${clocks[@]}"; do settings+=("$m-$c"); done; done
  for setting in "${settings[@]}"; do echo "$setting-none"; done
  for (( i = 0; i < seeds; i++ )); do
    setting=${settings[i % ${#settings[@]}]}
    echo "$setting-r$((first_seed + i))"; echo "$setting-d$((first_seed + i))"
  done
}

# The earlier plan's runs.
earlier_plan() {
  local m c i seed=720 clocks=("${earlier_clocks[@]}")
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

declare -A event_kinds=([s]="" [r]=back [d]=dense)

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
    *-[srd][0-9]*)
      local kind=${name##*-}
      "$here/make_campaign_events.sh" "${kind:1}" 6 "${event_kinds[${kind:0:1}]}" > "$dir/LinkEvents.txt" &&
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
  local asked relogged timedout loggedout relogin=""
  asked=$(grep -a -c 'completed nothing since SCSI_IO' "$warnings" 2> /dev/null)
  relogged=$(grep -a -c -E 'PLOGI (sent to a|found the) peer still logged in' "$warnings" 2> /dev/null)
  # A PLOGI retried after its time-out finds the login its first try made
  # at the peer: each time-out explains one such re-login.
  timedout=$(grep -a -c 'PLOGI_TIME_OUT find an existing' "$warnings" 2> /dev/null)
  relogged=$(( ${relogged:-0} > ${timedout:-0} ? ${relogged:-0} - ${timedout:-0} : 0 ))
  loggedout=$(grep -a -c 'holds no login with this port' "$warnings" 2> /dev/null)
  if (( ${asked:-0} + ${relogged:-0} + ${loggedout:-0} > 0 )); then
    relogin="${asked:-0} new logins asked, ${relogged:-0} PLOGIs to a peer still logged in (beyond ${timedout:-0} retries after a time-out), ${loggedout:-0} LOGOs of a"
    relogin+=" login held on one side: $(first 'completed nothing since SCSI_IO|PLOGI (sent to a|found the) peer still logged in|holds no login with this port' \
      "$warnings" | tr -s ' ' | cut -d' ' -f2-)"
  fi
  save_host_io "$name" "$dir"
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
  if [[ -n $relogin && $name == *-none ]]; then
    if [[ $outcome == ok ]]; then outcome=relogin; else outcome=$outcome+relogin; fi
  fi
  (( ${gaveup:-0} == 0 )) || balance="$balance, $gaveup logins given up"
  [[ -z $san || -z $error ]] || balance="$balance, a sanitizer report after it"
  {
    printf '%s\t%s\t%s\t%s\t%ss\t%s\t%s\n' "$name" "$outcome" "$end" "$rc" "$wall" "$balance" \
      "${error:-${san:-${leak:-$(tail -n1 "$err" | cut -c1-200)}}}"
    [[ -z $hint ]] || printf '%s\t  names a setting: %s\n' "$name" "$hint"
    [[ -z $relogin ]] || printf '%s\t  relogin: %s\n' "$name" "$relogin"
  } > "$out/$name.result"
  if [[ $outcome == ok && $name == *-none ]] && (( !keep )); then rm -rf "$dir"; fi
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

# Writes each host's I/O over the run $1 (directory $2) to $out/$1.hostio,
# "HOST TIME DONE OPEN" a row (stuck_hosts.awk), and the time (ms) of its
# last link event to $out/$1.lastev.
save_host_io() {
  local name=$1 dir=$2 f
  for f in "$dir"/progData/ioOpen/*.Host*.IoOpen; do
    [[ -f $f ]] || continue
    awk -v host="$(basename "$f" .IoOpen | sed 's/.*\.//')" '$1 ~ /^[0-9.]+$/ { print host, $1 + 0, $4, $6 + $7 }' "$f"
  done > "$out/$name.hostio"
  awk '$1 ~ /^[DU]$/ && $2 + 0 > last { last = $2 + 0 } END { print last + 0 }' "$dir/LinkEvents.txt" > "$out/$name.lastev"
}

# Adds "stuck" to the outcome of each run with link events in which a host
# holds I/O open and completes none from 3 s after the last link event on,
# while the same setting's run without link events completes I/O then.
mark_stuck_hosts() {
  local name quiet found period from
  period=$(sed -n 's/^Velmora.ioOpenTimeScale = //p' "$source_dir/omnetpp.ini")
  for name in "${runs[@]}"; do
    quiet=${name%-*}-none
    [[ $name != *-none && -s $out/$quiet.hostio && -s $out/$name.hostio ]] || continue
    # A run that did not end by itself or at a limit is judged by how it ended.
    [[ $(head -n1 "$out/$name.result" | cut -f3) =~ ^(by-itself|sim-limit|cpu-limit) ]] || continue
    from=$(awk '{ printf "%d", $1 + 3000 }' "$out/$name.lastev")
    found=$(awk -v from="$from" -v period="${period:-100}" -f "$here/stuck_hosts.awk" \
              "$out/$quiet.hostio" "$out/$name.hostio" | sort -V |
            awk '{ printf "%s%s (%d open, %d at the end; %d done without link events)", (NR > 1 ? ", " : ""), $1, $2, $4, $3 }')
    [[ -n $found ]] || continue
    awk -F'\t' -v OFS='\t' -v found="$found" -v from="$from" '
      NR == 1 { $2 = ($2 == "ok" ? "stuck" : $2 "+stuck") }
      { print }
      END { printf "%s\t  stuck from %.1f s: %s\n", $1, from / 1000, found }' "$out/$name.result" > "$out/$name.result.new" &&
      mv "$out/$name.result.new" "$out/$name.result"
  done
}

# The summary of the table $1: the runs of each outcome (a run counts once
# for each part of an outcome such as "error+stuck") by model, clock and
# kind of link events, then each distinct failure (its outcome and first
# error, module path left out) with its count and the first run that met it.
summarize() {
  awk -F'\t' '
    function group(name,    p) {
      if (name ~ /^edtov/) { count("bed " substr(name, index(name, "-") + 1)); return }
      split(name, p, "-")
      count("model " p[1]); count("clock " p[2])
      count("events " (p[3] ~ /^[srd][0-9]+$/ ? substr(p[3], 1, 1) "N" : p[3]))
    }
    function count(g,    i) {
      if (!(g in runs)) { split(g, w, " "); order[w[1], ++k[w[1]]] = g }
      runs[g]++
      for (i = 1; i <= nparts; i++) n[g, parts[i]]++
    }
    function failure(what, name) {
      if (!(what in seen)) { forder[++f] = what; firstrun[what] = name }
      seen[what]++
    }
    $2 ~ /^  stuck/ { failure("stuck: a host completes nothing after the link events, its run without them does", $1) }
    $2 ~ /^  relogin/ && relogin[$1] {
      split($2, c, " ")
      what = (c[2] > 0 ? ", a host asks for a new login" : "") (c[6] > 0 ? ", a port logs in to a peer still logged in" : "") \
             (c[14] > 0 ? ", a port logs out a peer that holds no login with it" : "")
      failure("relogin: " substr(what, 3), $1)
    }
    $2 ~ /^ / { next }
    {
      nparts = split($2, parts, "+")
      for (i = 1; i <= nparts; i++) { outcomes[parts[i]]; total[parts[i]]++ }
      runs["all"]++; for (i = 1; i <= nparts; i++) n["all", parts[i]]++
      group($1)
      for (i = 1; i <= nparts; i++) {
        o = parts[i]
        if (o == "relogin") relogin[$1] = 1
        if (o ~ /^(ok|refused|stuck|relogin)$/) continue
        what = o ": " (o == "untold" ? "logins given up, no line names the setting" : $7)
        sub(/<!> Error in module [^:]*: /, "", what)
        failure(what, $1)
      }
    }
    END {
      m = split("ok refused error leak sanitizer unbalanced stuck relogin untold timeout no-end", known, " ")
      for (o in outcomes) { for (i = 1; i <= m; i++) if (known[i] == o) break; if (i > m) known[++m] = o }
      printf "%-16s %5s", "group", "runs"
      for (i = 1; i <= m; i++) if (known[i] in outcomes) printf " %9s", known[i]
      printf "\n"
      k["all"] = 1; order["all", 1] = "all"
      split("all model clock events bed", kinds, " ")
      for (g = 1; g <= 5; g++)
        for (j = 1; j <= k[kinds[g]]; j++) {
          name = order[kinds[g], j]
          printf "%-16s %5d", name, runs[name]
          for (i = 1; i <= m; i++) if (known[i] in outcomes) printf " %9d", n[name, known[i]]
          printf "\n"
        }
      if (f) print "\ndistinct failures (rerun one with --only '\''^NAME$'\'' -k):"
      for (i = 1; i <= f; i++) printf "%4d  %s  (first: %s)\n", seen[forder[i]], forder[i], firstrun[forder[i]]
    }' "$1"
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
mark_stuck_hosts
# A run with link events is kept until the stuck check has read it.
if (( !keep )); then
  for name in "${runs[@]}"; do
    [[ $(head -n1 "$out/$name.result" | cut -f2) != ok ]] || rm -rf "${out:?}/$name"
  done
fi

printf '%s\n' "${runs[@]}" | while read -r name; do cat "$out/$name.result"; done > "$out/table.txt"
awk -F'\t' 'NR == 1 { printf "%-24s %-14s %-22s %-4s %-6s %-28s %s\n", "run", "outcome", "end", "exit", "wall", "I/Os", "first error or last line" }
  $2 ~ /^ / { print "    " substr($2, 3); next }
  { printf "%-24s %-14s %-22s %-4s %-6s %-28s %s\n", $1, $2, $3, $4, $5, $6, $7 }' "$out/table.txt"
echo
summarize "$out/table.txt" | tee "$out/summary.txt"
# Non-zero when a run ended otherwise than ok or refused.
awk -F'\t' '$2 !~ /^( |ok$|refused$)/ { bad = 1 } END { exit bad }' "$out/table.txt"
