#!/bin/sh
# Runs PROGRAM on fresh copies of the test bed SOURCE in WORK (removed
# afterwards), each under a process limit, and checks that the run ends with
# exit code 1 and its message, never killed or aborted: memory too small for
# the modules' stacks (the default stacks under a small limit, large stacks
# under a large one), a file-size limit that a statistics file reaches in the
# run, and too few file handles, for the set-up or for the files the run
# would keep open, which stops the set-up; the last three leave no temporary
# file behind. A low soft limit of file handles under a higher hard one is
# raised, and that run goes to its end. I/Os that stay open until the
# address space runs short end the run as a limit would, with its finish
# files.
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
    rm -rf "$work" && mkdir -p "$work" && cp "$source"/* "$work"/ 2>/dev/null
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
run_case "ulimit -f 64" "" \
    "^<!> Error in module Velmora[^:]*: ---> Couldn't write file \"progData/[^\"]*\": File too large. Please check the file system$" clean
run_case "ulimit -n 20" "" \
    "^<!> Error in module Velmora[^:]*: ---> Couldn't open file \"[^\"]*\": Too many open files$" clean
# Too few file handles for the files the run keeps open to its end stops it
# at set-up, naming the rows that keep them; the soft limit alone is raised
# to the hard one, and the run goes to its end.
run_case "ulimit -n 300" "" \
    "^<!> Error in module Velmora.DataCtr1.Host1.IoGen: ---> The run would keep [0-9]+ files open at once, more than the 300 that the limit of open files \(ulimit -n\) lets it have: the 401 workload rows of section \[3\] of the file \"Host1.conf\" and 13 more of 9 other files keep a file each open to the end of the run, .* raise the limit with ulimit -n$" clean rows
rm -rf "$work" && mkdir -p "$work" && cp "$source"/* "$work"/ && make_rows
(cd "$work" && ulimit -Sn 300 && ulimit -Hn 4096 && exec "$program" --quiet > out.txt 2> err.txt)
rc=$?
echo "ulimit -Sn 300 under ulimit -Hn 4096: exit code $rc"
[ "$rc" -eq 0 ] || { echo "FAILED: ulimit -Sn 300"; cat "$work/err.txt"; failed=1; }
# Runs stopped part-way by timeout(1), which signals the program and then
# its process group, the program again among it: each stop prints its line
# and leaves no temporary file, though the signal comes twice.
rm -rf "$work" && mkdir -p "$work" && cp "$source"/* "$work"/
for signal in TERM INT; do
    for run in 1 2 3 4 5 6 7 8 9 10; do
        rm -rf "$work/progData"
        (cd "$work" && exec timeout -s $signal 0.5 "$program" --quiet > out.txt 2> err.txt)
        message=$(tail -n 1 "$work/err.txt")
        left=$(find "$work/progData" -name '*.tmp' 2>/dev/null | wc -l)
        if ! printf '%s\n' "$message" | grep -Eq "^Interrupted at t=[0-9.]+ s after [0-9]+ events$" ||
            [ "$left" -ne 0 ]; then
            echo "FAILED: timeout -s $signal, run $run: $left temporary files left: $message"
            failed=1
        fi
    done
    echo "timeout -s $signal: 10 runs stopped"
done

# Open I/Os that outgrow the address space the limit leaves end the run as
# a limit ends it, before an allocation is refused.
. "$(dirname "$0")/burst_bed.sh"
rm -rf "$work" && mkdir -p "$work" && cp "$source"/* "$work"/ && make_burst "$work" || failed=1
(cd "$work" && ulimit -v 1500000 && exec "$program" --quiet > out.txt 2> err.txt)
rc=$?
echo "ulimit -v 1500000 and 1,000,000 I/Os open: exit code $rc: $(grep '^<!> Memory' "$work/err.txt")"
check_limit_stop "$work" "$rc" "^<!> Memory running out at t=[0-9.]+ s after [0-9]+ events: [0-9.]+ MB in use of 1464\.8 MB, the limit of address space \(ulimit -v\); [0-9.]+ MB left, kept for the end of the run$" \
    "memory limit" || failed=1
rm -rf "$work"
exit $failed
