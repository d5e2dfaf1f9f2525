#!/bin/sh
# Runs PROGRAM on copies of the test bed SOURCE in WORK (removed afterwards)
# whose output meets a file system that runs out, and checks that each ends
# as a limit ends it, with exit code 1, its closing line, its finish files
# and no temporary file left, naming the cause:
# - an output folder of 4 MB, which its statistics outgrow: the watch stops
#   the run while room is left, or the write refused does, naming the folder,
#   the space left and the files that took most;
# - an output folder of 6 MB where one write of the name server's snapshot
#   (nsDbOutCol = 1000000, rows of 12 MB) takes more than is left: the write
#   refused stops it, naming the file, the mount point and the cause, and the
#   file's rows lost are told;
# - an output folder that another program fills while the run goes;
# - `ioRespDir` on a file system of its own, of 512 KB, outside progData,
#   which its .IoResp files outgrow;
# - an output folder with room but few files (inodes), whose next file
#   cannot be made.
# A file system that holds only a log (64 KB for Warnings.txt, which takes
# some 20 KB) or only the finish files (1 MB for their 58 KB) does not stop
# the run: it runs to its end with its finish files whole. Finish files are
# whole wherever written: they end with a row's newline.
# Before them, an output file removed while the run writes it is told at the
# end, naming the file and from when its rows are lost.
# The file-system cases are skipped (77) where no file system can be mounted.
program=$1
source=$2
work=$3
. "$(dirname "$0")/burst_bed.sh"
failed=0
fresh_copy() {
    rm -rf "$work" && mkdir -p "$work/progData" && find "$source" -maxdepth 1 -type f -exec cp -t "$work" {} +
}

resp="$work/progData/ioResp/Velmora.DataCtr1.Host1.Scsi.IoResp"
# start_until_rows: starts the run in $work in the background ($run) and
# waits until Host1's first response rows are written.
start_until_rows() {
    (cd "$work" && exec "$program" --quiet > out.txt 2> err.txt) &
    run=$!
    tries=0
    while [ ! -s "$resp" ] && [ "$tries" -lt 600 ]; do
        tries=$((tries + 1))
        sleep 0.05
    done
}

fresh_copy
start_until_rows
rm -f "$resp"
wait "$run"
rc=$?
echo "an .IoResp removed: exit code $rc: $(grep 'are lost' "$work/err.txt")"
if [ "$rc" -ne 0 ] || ! grep -Eq "^<!> Warning in module Velmora: The rows of \"progData/ioResp/Velmora.DataCtr1.Host1.Scsi.IoResp\" from t=[0-9.]+ s on are lost: the file or its folder was removed or replaced while the run wrote it$" "$work/err.txt" ||
    ! grep -q 'WARNING: The rows of "progData/ioResp/Velmora.DataCtr1.Host1.Scsi.IoResp" from' "$work/progData/Warnings.txt"; then
    echo "FAILED: the removed file is not told on stderr and in the warnings log"
    failed=1
fi

# mount_small FOLDER SIZE: a file system of SIZE at FOLDER, or the skip.
mount_small() {
    mkdir -p "$1"
    if ! mount -t tmpfs -o "size=$2" tmpfs "$1" 2>/dev/null; then
        echo "No file system of $2 can be mounted here: the file-system cases are skipped"
        rm -rf "$work"
        exit $((failed ? 1 : 77))
    fi
}
# finish_whole NAME FOLDER: each finish file in FOLDER ends with a newline.
finish_whole() {
    for f in "$2"/*.Finish; do
        if [ -s "$f" ] && [ "$(tail -c 1 "$f" | od -An -c | tr -d ' ')" != '\n' ]; then
            echo "FAILED: $1: $f is cut in the middle of a row"
            failed=1
        fi
    done
}
# disk_stop NAME CAUSE: the run in $work, with exit code $rc, ended at the
# disk space limit with the line CAUSE.
disk_stop() {
    echo "$1: exit code $rc: $(grep '^<!> Disk' "$work/err.txt" | cut -c1-300)"
    check_limit_stop "$work" "$rc" "$2" "disk space limit" || { echo "FAILED: $1"; failed=1; }
    finish_whole "$1" "$work/progData/finish"
}
# ran_whole NAME FINISH: the run in $work, with exit code $rc, ran to its end
# with its four finish files whole in the folder FINISH.
ran_whole() {
    echo "$1: exit code $rc: $(tail -n 1 "$work/err.txt")"
    if [ "$rc" -ne 0 ] || ! tail -n 1 "$work/err.txt" | grep -Eq "^\*\* 5561 I/Os requested, 5561 completed, 0 aborted; " ||
        [ "$(ls "$2"/*.Finish 2>/dev/null | wc -l)" -ne 4 ]; then
        echo "FAILED: $1: the run did not run to its end with its finish files"
        grep '^<!> Disk' "$work/err.txt"
        failed=1
    fi
    finish_whole "$1" "$2"
}
# ended_early NAME CAUSE: the same for a run that may end before any I/O
# was issued (and an initiator's finish block written).
ended_early() {
    echo "$1: exit code $rc: $(grep '^<!> Disk' "$work/err.txt" | cut -c1-300)"
    if [ "$rc" -ne 1 ] || ! grep -Eq "$2" "$work/err.txt" ||
        ! tail -n 1 "$work/err.txt" | grep -Eq "^\*\* [0-9]+ I/Os requested, .* open at the disk space limit; " ||
        [ ! -s "$work/progData/finish/DiskStat.Finish" ] || [ ! -s "$work/progData/finish/CtrlMemCch.Finish" ] ||
        [ "$(find "$work/progData" -name '*.tmp' | wc -l)" -ne 0 ]; then
        echo "FAILED: $1"
        tail -n 3 "$work/err.txt"
        failed=1
    fi
}
size_text="[0-9.]+ (MB|KB)"

fresh_copy
mount_small "$work/progData" 4m
(cd "$work" && exec "$program" --quiet > out.txt 2> err.txt)
rc=$?
# The statistics rows of a period all come at one simulated instant: the
# watch asks for the end while room is left, or, when the instant's own rows
# take that room first, the write refused ends it; both name the folder.
disk_stop "4 MB" "^<!> Disk space (running out${cut_instant} at t=[0-9.]+ s after [0-9]+ events: $size_text left of 4\\.0 MB on the file system of the output folder \"progData/\", kept for the finish files|ran out${cut_instant} at t=[0-9.]+ s after [0-9]+ events: a write to \"progData/[^\"]+\" was refused: No space left on device, on the file system mounted at \"$work/progData\", $size_text left of 4\\.0 MB); the files that took most: progData/[^ ]+ \\($size_text\\), progData/[^ ]+ \\($size_text\\), progData/[^ ]+ \\($size_text\\)"
if grep -q "Couldn't write" "$work/err.txt"; then
    echo "FAILED: a write was refused"
    failed=1
fi
umount "$work/progData"

fresh_copy
mount_small "$work/progData" 6m
printf '[Parameters]\nVelmora.nsDbOutCol = 1000000\ninclude omnetpp.ini\n' > "$work/wide.ini"
(cd "$work" && exec "$program" -f wide.ini --quiet > out.txt 2> err.txt)
rc=$?
ended_early "6 MB, nsDbOutCol = 1000000" "^<!> Disk space ran out${cut_instant} at t=[0-9.]+ s after [0-9]+ events: a write to \"progData/swCtrUpd/[^\"]+\" was refused: No space left on device, on the file system mounted at \"$work/progData\", $size_text left of 6\\.0 MB; the files that took most: "
if ! grep -Eq "^<!> Warning in module Velmora: The rows of \"progData/swCtrUpd/[^\"]+\" from t=[0-9.]+ s on are lost: No space left on device" "$work/err.txt"; then
    echo "FAILED: the rows lost are not told"
    failed=1
fi
umount "$work/progData"

# Another program takes all the room left once the run writes its rows.
fresh_copy
mount_small "$work/progData" 6m
start_until_rows
dd if=/dev/zero of="$work/progData/filler" bs=65536 2>/dev/null
wait "$run"
rc=$?
disk_stop "6 MB filled by another writer" "^<!> Disk space (running out|ran out)${cut_instant} at t=[0-9.]+ s after [0-9]+ events: "
umount "$work/progData"

# A file system of SIZE at $work/MOUNT for the output that SETTING puts there
# alone: the run goes on to its end, with its finish files whole in FINISH.
for case in "Warnings.txt alone on 64 KB|logs|64k|warningsFile = \"logs/Warnings.txt\"|progData/finish" \
    "finishDir alone on 1 MB|fin|1m|finishDir = \"../fin/\"|fin"; do
    IFS='|' read -r name mounted size setting finish <<EOF2
$case
EOF2
    fresh_copy
    mount_small "$work/$mounted" "$size"
    printf '[Parameters]\nVelmora.%s\ninclude omnetpp.ini\n' "$setting" > "$work/alone.ini"
    (cd "$work" && exec "$program" -f alone.ini --quiet > out.txt 2> err.txt)
    rc=$?
    ran_whole "$name" "$work/$finish"
    umount "$work/$mounted"
done

fresh_copy
mount_small "$work/resp" 512k
printf '[Parameters]\nVelmora.ioRespDir = "../resp/"\ninclude omnetpp.ini\n' > "$work/resp.ini"
(cd "$work" && exec "$program" -f resp.ini --quiet > out.txt 2> err.txt)
rc=$?
ended_early "ioRespDir on 512 KB" "^<!> Disk space (running out${cut_instant} at t=[0-9.]+ s after [0-9]+ events: $size_text left of 512 KB on the file system of the output folder \"progData/\\.\\./resp/\"|ran out${cut_instant} at t=[0-9.]+ s after [0-9]+ events: a write to \"progData/\\.\\./resp/[^\"]+\" was refused: No space left on device, on the file system mounted at \"$work/resp\")"
umount "$work/resp"

# A file system of room enough but of 300 files (inodes), which the run's
# statistics files outnumber: the watch stops the run at its disk limit as
# the files left run short, naming them, or, where the run made its files
# faster than the watch read the file system (a slower build reads it more
# often), the file that cannot be made ends it, naming it and the files, and
# the rows of that file are told as lost. Either way its finish files are
# made with files held for them since the set-up.
fresh_copy
if mount -t tmpfs -o size=64m,nr_inodes=300 tmpfs "$work/progData" 2>/dev/null; then
    (cd "$work" && exec "$program" --quiet > out.txt 2> err.txt)
    rc=$?
    watched="^<!> Disk space running out${cut_instant} at t=[0-9.]+ s after [0-9]+ events: $size_text left of 64\\.0 MB and [0-9] files \\(inodes\\) on the file system of the output folder \"progData/\", kept for the finish files"
    refused="^<!> Disk space ran out${cut_instant} at t=[0-9.]+ s after [0-9]+ events: an opening of \"progData/[^\"]+\" was refused: No space left on device, on the file system mounted at \"$work/progData\", $size_text left of 64\\.0 MB, and no file left of its 300 \\(inodes\\)"
    disk_stop "300 files" "($watched|$refused)"
    if grep -Eq "$refused" "$work/err.txt" &&
        ! grep -Eq "^<!> Warning in module Velmora: The rows of \"progData/[^\"]+\" from t=[0-9.]+ s on are lost: No space left on device" "$work/err.txt"; then
        echo "FAILED: the rows of the file not made are not told"
        failed=1
    fi
    umount "$work/progData"
fi
rm -rf "$work"
exit $failed
