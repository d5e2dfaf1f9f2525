#!/bin/sh
# Runs PROGRAM on fresh copies of the test bed SOURCE in WORK (removed
# afterwards) under limits of open files far below the files the run keeps
# open: the shipped bed (about 500 files) and the bed with Host1 given 10,000
# workload rows of one I/O each, all started in the run's first 0.2 s (a file
# each), under ulimit -n 64, 256 and 1024. Each run ends as the run with the
# program's own limit does, its output files and closing line the same. A
# limit too small for the files the run reads and a few shared handles stops
# the set-up with exit code 1, naming ulimit -n and what the run needs, on
# the sanitizer build too, whose checks of the error need a handle of their
# own; the run leaves no temporary file. With a fourth argument ON (the
# sanitizer build, ten times slower) only the bed of 10,000 rows runs, under
# ulimit -n 64.
program=$1
source=$2
work=$3
beds="shipped rows"
limits="64 256 1024"
[ "$4" != ON ] || { beds=rows; limits=64; }
failed=0
# Host1 with 10,000 workload rows in the copy, the run cut at 0.2 s.
make_rows() {
    awk '/^DC1_ORA_DATA .*OltpRead/ { for (i = 0; i < 10000; i++) print "DC1_ORA_DATA    1       " (i % 50) "           OltpRead"; next }
         { print }' "$1/Host1.conf" > "$1/rows" && mv "$1/rows" "$1/Host1.conf" &&
        sed -i 's/^Velmora.maxIoGen = .*/Velmora.maxIoGen = 10001/' "$1/omnetpp.ini" &&
        printf '[General]\nsim-time-limit = 0.2s\ninclude omnetpp.ini\n' > "$1/run.ini"
}
# Runs the copy in $1 under the limit $2 (":" for the program's own).
run_in() {
    (cd "$1" && sh -c "$2; exec '$program' -f run.ini --quiet" > out.txt 2> err.txt)
}
for bed in $beds; do
    reference=$work/$bed-reference
    rm -rf "$work" && mkdir -p "$reference" && find "$source" -maxdepth 1 -type f -exec cp -t "$reference" {} + &&
        printf 'include omnetpp.ini\n' > "$reference/run.ini"
    [ "$bed" != rows ] || make_rows "$reference"
    run_in "$reference" :
    rc=$?
    files=$(find "$reference/progData" -type f | wc -l)
    echo "$bed bed, the program's own limit: exit code $rc, $files files: $(tail -n 1 "$reference/err.txt")"
    [ "$rc" -eq 0 ] || { echo "FAILED: $bed bed without a limit"; cat "$reference/err.txt"; failed=1; }
    for limit in $limits; do
        limited=$work/$bed-$limit
        mkdir -p "$limited" && cp "$reference"/*.* "$limited"/
        run_in "$limited" "ulimit -n $limit"
        rc=$?
        echo "$bed bed, ulimit -n $limit: exit code $rc: $(tail -n 1 "$limited/err.txt")"
        if [ "$rc" -ne 0 ] || ! diff -r "$reference/progData" "$limited/progData" > /dev/null ||
            ! diff "$reference/err.txt" "$limited/err.txt" || ! diff "$reference/out.txt" "$limited/out.txt"; then
            echo "FAILED: $bed bed under ulimit -n $limit"
            diff -rq "$reference/progData" "$limited/progData" | head -n 5
            failed=1
        fi
        rm -rf "$limited"
    done
done
rm -rf "$work" && mkdir -p "$work" && find "$source" -maxdepth 1 -type f -exec cp -t "$work" {} + && printf 'include omnetpp.ini\n' > "$work/run.ini"
run_in "$work" "ulimit -n 24"
rc=$?
message=$(tail -n 1 "$work/err.txt")
left=$(find "$work/progData" -name '*.tmp' 2>/dev/null | wc -l)
echo "ulimit -n 24: exit code $rc, $left temporary files left: $message"
if [ "$rc" -ne 1 ] || [ "$left" -ne 0 ] || grep -q "runtime error" "$work/err.txt" ||
    ! printf '%s\n' "$message" | grep -Eq "^<!> Error in module Velmora: ---> The limit of open files \(ulimit -n\) is 24, too few for this run: it needs ([0-9]+), the [0-9]+ files open at set-up, 16 for input files read as it goes and 8 that its output files take turns with. Please raise the limit with ulimit -n \1 or more$"; then
    echo "FAILED: ulimit -n 24"
    cat "$work/err.txt"
    failed=1
fi
rm -rf "$work"
exit $failed
