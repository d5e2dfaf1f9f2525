#!/bin/sh
# Runs PROGRAM on fresh copies of the test bed SOURCE in WORK (removed
# afterwards), each under a process limit, and checks that the run ends with
# exit code 1 and its message, never killed or aborted: memory too small for
# the modules' stacks (the default stacks under a small limit, large stacks
# under a large one), and too few file handles for the run's inputs and a few
# shared handles, which stops the set-up and leaves no temporary file behind.
# A file-size limit that a statistics file reaches in the run ends it as the
# disk space limit does, with its finish files, naming the limit. Fewer file handles than the files the run keeps open, and a low soft
# limit under a higher hard one, let the run go to its end. I/Os that stay
# open until the address space runs short end the run as a limit would, with
# its finish files. Runs stopped by timeout(1), by any signal that ends a
# run (those not caught before: SIGUSR2, SIGALRM, SIGXCPU), and runs stopped
# by the CPU-time limit inside a burst of I/Os, or by the process's limit
# of CPU time (ulimit -t), end with a whole account; output into a pipe
# closed early does not end a run, output into a full disk is told.
# Each case: the limit, the ini's first lines (before the shipped ini is
# included), the message expected (an extended regular expression), when
# the run's temporary files are to be gone, "clean", and, for a run of 400
# workload rows in Host1's file, "rows".
program=$1
source=$2
work=$3
failed=0
# Host1 with 400 workload rows, each of one I/O, in the copy.
make_rows() {
    awk '/^DC1_ORA_DATA .*OltpRead/ { for (i = 0; i < 400; i++) print "DC1_ORA_DATA    1       " i "           OltpRead"; next }
         { print }' "$work/Host1.conf" > "$work/rows" && mv "$work/rows" "$work/Host1.conf" &&
        sed -i 's/^Velmora.maxIoGen = .*/Velmora.maxIoGen = 1000/' "$work/omnetpp.ini"
}
run_case() {
    limit=$1
    first=$2
    expected=$3
    clean=$4
    rm -rf "$work" && mkdir -p "$work" && find "$source" -maxdepth 1 -type f -exec cp -t "$work" {} +
    [ "$5" != rows ] || make_rows
    printf '%b\ninclude omnetpp.ini\n' "$first" > "$work/limited.ini"
    (cd "$work" && sh -c "$limit; exec '$program' -f limited.ini --quiet" > out.txt 2> err.txt)
    rc=$?
    message=$(tail -n 1 "$work/err.txt")
    left=$(find "$work/progData" -name '*.tmp' 2>/dev/null | wc -l)
    echo "$limit: exit code $rc, $left temporary files left: $message"
    if [ "$rc" -ne 1 ] || ! printf '%s\n' "$message" | grep -Eq "$expected" ||
        { [ "$clean" = clean ] && [ "$left" -ne 0 ]; }; then
        echo "FAILED: $limit"
        failed=1
    fi
}
run_case "ulimit -v 300000" "" \
    "^<!> Error in module Velmora[^:]*: Not enough memory to create the module [A-Za-z0-9]+, module [0-9]+ of the network, each module with a stack of min-stack-size = 262144 bytes \(in \[General\]\)"
run_case "ulimit -v 16000000" "[General]\nmin-stack-size = 16777216" \
    "^<!> Error in module Velmora[^:]*: Not enough memory to create the module [A-Za-z0-9]+, module [0-9]+ of the network, each module with a stack of min-stack-size = 16777216 bytes"
run_case "ulimit -n 20" "" \
    "^<!> Error in module Velmora: ---> The limit of open files \(ulimit -n\) is 20, too few for this run: it needs [0-9]+, .* Please raise the limit with ulimit -n [0-9]+ or more$" clean
# The files the run keeps open to its end share the handles the limit
# leaves, and the run goes to its end, as it does when the soft limit alone
# is low and raised to the hard one.
for limit in "ulimit -n 300" "ulimit -Sn 300 && ulimit -Hn 4096"; do
    rm -rf "$work" && mkdir -p "$work" && find "$source" -maxdepth 1 -type f -exec cp -t "$work" {} + && make_rows
    (cd "$work" && sh -c "$limit; exec '$program' --quiet" > out.txt 2> err.txt)
    rc=$?
    echo "$limit: exit code $rc"
    [ "$rc" -eq 0 ] || { echo "FAILED: $limit"; cat "$work/err.txt"; failed=1; }
done
. "$(dirname "$0")/burst_bed.sh"
# Runs stopped by timeout(1), which signals the program and then its process
# group, the program again among it: each stop, though the signal comes
# twice, ends at the end of a simulated instant with its line, its finish
# files, its closing line and a whole account, exits with 128 + the signal
# and leaves no temporary file; one that comes while the network is still
# set up ends it before its first event, without finish files.
rm -rf "$work" && mkdir -p "$work" && find "$source" -maxdepth 1 -type f -exec cp -t "$work" {} +
for pair in TERM:15 INT:2 HUP:1 QUIT:3 USR1:10 USR2:12 ALRM:14 XCPU:24 PIPE:13; do
    signal=${pair%:*}
    for run in 1 2 3; do
        rm -rf "$work/progData"
        (cd "$work" && exec timeout --preserve-status -s $signal 0.5 "$program" --quiet > out.txt 2> err.txt)
        rc=$?
        line=$(grep '^Interrupted' "$work/err.txt")
        left=$(find "$work/progData" -name '*.tmp' 2>/dev/null | wc -l)
        finished=$(ls "$work/progData/finish" 2>/dev/null | wc -l)
        if ! printf '%s\n' "$line" | grep -Eq "^Interrupted${cut_instant} at t=[0-9.]+ s after [0-9]+ events$" ||
            [ "$rc" -ne $((128 + ${pair#*:})) ] || [ "$left" -ne 0 ]; then
            echo "FAILED: timeout -s $signal, run $run: exit code $rc, $left temporary files left: $line"
            failed=1
        elif printf '%s\n' "$line" | grep -q " after 0 events$"; then
            [ "$finished" -eq 0 ] || { echo "FAILED: timeout -s $signal in the set-up wrote finish files"; failed=1; }
        elif [ "$finished" -ne 4 ] || ! tail -n 1 "$work/err.txt" | grep -q " open at the signal; " ||
            ! check_whole_account "$work"; then
            echo "FAILED: timeout -s $signal, run $run: $finished finish files: $(tail -n 1 "$work/err.txt")"
            failed=1
        fi
    done
    echo "timeout -s $signal: 3 runs stopped: $line"
done

# A closed output (its reader gone) loses the lines written to it, not the
# run: it ends by itself with exit code 0, its finish files written.
rm -rf "$work/progData"
sed -i 's/^sim-time-limit = .*/sim-time-limit = 1s/' "$work/omnetpp.ini"
rc=$(cd "$work" && { timeout 120 "$program" --express-mode=false 2>&1; echo $? > rc.txt; } | head -n 1 > /dev/null; cat rc.txt)
echo "output into head -n 1: exit code $rc"
if [ "$rc" -ne 0 ] || [ "$(ls "$work/progData/finish" | wc -l)" -ne 4 ] ||
    [ "$(find "$work/progData" -name '*.tmp' | wc -l)" -ne 0 ]; then
    echo "FAILED: output into head -n 1"
    failed=1
fi

# Module output into a full disk (/dev/full) is told at the end, after the
# closing line, and the run exits with 1, its finish files written.
rm -rf "$work/progData"
(cd "$work" && exec "$program" --express-mode=false --quiet > /dev/full 2> err.txt)
rc=$?
echo "output into a full disk: exit code $rc: $(tail -n 1 "$work/err.txt")"
if [ "$rc" -ne 1 ] || [ "$(ls "$work/progData/finish" | wc -l)" -ne 4 ] ||
    ! tail -n 1 "$work/err.txt" | grep -Eq "^<!> The module output on standard output from t=[0-9.]+ s on is lost: No space left on device$"; then
    echo "FAILED: output into a full disk"
    failed=1
fi

# The CPU-time limit inside a burst of open I/Os, at several limits: every
# I/O a stream issued is in its host's count and in the closing line.
rm -rf "$work" && mkdir -p "$work" && find "$source" -maxdepth 1 -type f -exec cp -t "$work" {} + && make_burst "$work" || failed=1
for limit in 1.25 1.4 1.55 1.7 1.85 2; do
    rm -rf "$work/progData"
    printf '[General]\ncpu-time-limit = %ss\ninclude omnetpp.ini\n' $limit > "$work/limited.ini"
    (cd "$work" && exec timeout 300 "$program" -f limited.ini --quiet > out.txt 2> err.txt)
    rc=$?
    echo "cpu-time-limit = ${limit}s in a burst: exit code $rc: $(tail -n 1 "$work/err.txt" | cut -c 1-100)"
    if [ "$rc" -ne 0 ] || ! tail -n 1 "$work/err.txt" | grep -q " open at the CPU time limit; " ||
        ! check_whole_account "$work"; then
        echo "FAILED: cpu-time-limit = ${limit}s in a burst"
        failed=1
    fi
done

. "$(dirname "$0")/burst_bed.sh"
# dash counts ulimit -f in blocks of 512 bytes: 64 KB, which the finish
# files fit in and an .IoResp outgrows.
rm -rf "$work" && mkdir -p "$work" && find "$source" -maxdepth 1 -type f -exec cp -t "$work" {} +
(cd "$work" && ulimit -f 128 && exec "$program" --quiet > out.txt 2> err.txt)
rc=$?
echo "ulimit -f 128: exit code $rc: $(grep '^<!> File-size' "$work/err.txt")"
check_limit_stop "$work" "$rc" "^<!> File-size limit reached${cut_instant} at t=[0-9.]+ s after [0-9]+ events: a write to \"progData/[^\"]+\" was refused: File too large, at the limit of file size of the process \(ulimit -f\), 64 KB, on the file system mounted at \"/[^\"]*\"$" \
    "disk space limit" || failed=1
if ! grep -q '^<!> Warning in module Velmora: The rows of "progData/[^"]*" from t=[0-9.]* s on are lost: File too large' "$work/err.txt" ||
    grep -q 'Finish" from' "$work/err.txt"; then
    echo "FAILED: ulimit -f: the rows lost are not told, or a finish file lost some"
    failed=1
fi

# The CPU time of the process (ulimit -t, a soft limit under a higher hard
# one and the two as one) ends a run in a burst of I/Os before the system
# signals it, at the end of a simulated instant with a whole account.
for limit in "ulimit -t 3" "ulimit -St 3 && ulimit -Ht 6"; do
    rm -rf "$work" && mkdir -p "$work" && find "$source" -maxdepth 1 -type f -exec cp -t "$work" {} + && make_burst "$work" || failed=1
    (cd "$work" && sh -c "$limit; exec '$program' --quiet" > out.txt 2> err.txt)
    rc=$?
    echo "$limit and 1,000,000 I/Os: exit code $rc: $(grep '^<!> CPU' "$work/err.txt")"
    check_limit_stop "$work" "$rc" "^<!> CPU time running out${cut_instant} at t=[0-9.]+ s after [0-9]+ events: [0-9.]+ s of CPU time used of 3 s, the (soft )?limit of CPU time of the process \(ulimit -S?t\); [0-9.]+ s left, kept for the end of the run$" \
        "CPU time limit" || failed=1
    check_whole_account "$work" || failed=1
done

# Open I/Os that outgrow the address space the limit leaves end the run as
# a limit ends it, before an allocation is refused.
rm -rf "$work" && mkdir -p "$work" && find "$source" -maxdepth 1 -type f -exec cp -t "$work" {} + && make_burst "$work" || failed=1
(cd "$work" && ulimit -v 1500000 && exec "$program" --quiet > out.txt 2> err.txt)
rc=$?
echo "ulimit -v 1500000 and 1,000,000 I/Os open: exit code $rc: $(grep '^<!> Memory' "$work/err.txt")"
check_limit_stop "$work" "$rc" "^<!> Memory running out${cut_instant} at t=[0-9.]+ s after [0-9]+ events: [0-9.]+ MB in use of 1464\.8 MB, the limit of address space \(ulimit -v\); [0-9.]+ MB left, kept for the end of the run$" \
    "memory limit" || failed=1
rm -rf "$work"
exit $failed
