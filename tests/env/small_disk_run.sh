#!/bin/sh
# Runs PROGRAM on a copy of the test bed SOURCE in WORK (removed afterwards)
# whose output folder is a file system of 4 MB, which its statistics
# outgrow: the run ends as a limit ends it while room for its finish files
# is left, naming the folder, the space left and the files that took most,
# with exit code 1. Skipped (77) where no such file system can be mounted.
program=$1
source=$2
work=$3
. "$(dirname "$0")/burst_bed.sh"
rm -rf "$work" && mkdir -p "$work/progData" && find "$source" -maxdepth 1 -type f -exec cp -t "$work" {} +
if ! mount -t tmpfs -o size=4m tmpfs "$work/progData" 2>/dev/null; then
    echo "No file system of 4 MB can be mounted here: skipped"
    rm -rf "$work"
    exit 77
fi
(cd "$work" && exec "$program" --quiet > out.txt 2> err.txt)
rc=$?
echo "4 MB: exit code $rc: $(grep '^<!> Disk' "$work/err.txt")"
failed=0
check_limit_stop "$work" "$rc" "^<!> Disk space running out at t=[0-9.]+ s after [0-9]+ events: [0-9.]+ (MB|KB) left of 4\\.0 MB on the file system of the output folder \"progData/\", kept for the finish files; the files that took most: progData/[^ ]+ \\([0-9.]+ (MB|KB)\\), progData/[^ ]+ \\([0-9.]+ (MB|KB)\\), progData/[^ ]+ \\([0-9.]+ (MB|KB)\\), of [0-9]+ files taking [0-9.]+ (MB|KB) in the folder$" \
    "disk space limit" || failed=1
if grep -q "Couldn't write" "$work/err.txt"; then
    echo "FAILED: a write was refused"
    failed=1
fi
umount "$work/progData"
rm -rf "$work"
exit $failed
