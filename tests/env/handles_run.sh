#!/bin/sh
# Runs PROGRAM on a fresh copy of the test bed SOURCE in WORK (removed
# afterwards) with too few file handles for the statistics files it opens as
# it goes, though enough for its set-up: the run ends with exit code 1 and
# the message naming the file that did not open, on the sanitizer build too,
# whose checks of the error need a handle of their own.
program=$1
source=$2
work=$3
rm -rf "$work" && mkdir -p "$work" && cp "$source"/* "$work"/
(cd "$work" && ulimit -n 200 && exec "$program" --quiet > out.txt 2> err.txt)
rc=$?
message=$(tail -n 1 "$work/err.txt")
echo "ulimit -n 200: exit code $rc: $message"
failed=0
if [ "$rc" -ne 1 ] || grep -q "runtime error" "$work/err.txt" ||
    ! printf '%s\n' "$message" | grep -Eq "^<!> Error in module Velmora[^:]*: ---> Couldn't open file \"progData/[^\"]*\": Too many open files$"; then
    cat "$work/err.txt"
    failed=1
fi
rm -rf "$work"
exit $failed
