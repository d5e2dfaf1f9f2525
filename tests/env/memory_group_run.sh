#!/bin/bash
# Runs PROGRAM on copies of the test bed SOURCE in WORK (removed afterwards)
# inside memory control groups, and checks that the machine's memory never
# kills a run unannounced. Skipped (77) where no memory group can be made
# here.
# - In a group of 3 GB, with both of Host1's ports allowing 65534 peers:
#   some 262,000 pair modules, which touch about 3.4 GB once the run goes.
#   The set-up must see that they would not fit and stop with exit code 1
#   and its message naming the group's limit.
# - In a group of the size the README gives (80 MB) the shipped bed (some
#   65 MB at its peak) runs to its end: the room that the set-up keeps free
#   of the system's memory is not taken from a group's.
# - In groups of 64 MB (the set-up takes some 32 MB) and 768 MB, I/Os that
#   stay open until the group's memory runs short end the run as a limit
#   ends it, with its finish files, while the room kept for its end (8 MB
#   and more) is left, and the kernel never had to kill in the group. The
#   group may reach its limit for the page cache of the files the run
#   writes (its 28 MB workload file), which the kernel writes back and
#   drops: that is not the run's memory.
program=$1
source=$2
work=$3
readme=$4
. "$(dirname "$0")/burst_bed.sh"
. "$(dirname "$0")/../shared/readme_text.sh"
small=$(stated "the shipped bed runs in a group of ([0-9]+) MB") || { echo "FAILED: $small"; exit 1; }
# make_group BYTES: a memory group of that limit in $group, or none.
make_group() {
    group=""
    for parent in /sys/fs/cgroup/memory /sys/fs/cgroup; do
        [ -w "$parent" ] || continue
        mkdir "$parent/velmora-memory-run-$$" 2>/dev/null || continue
        group="$parent/velmora-memory-run-$$"
        if [ -f "$group/memory.limit_in_bytes" ]; then
            echo "$1" > "$group/memory.limit_in_bytes"
        elif [ -f "$group/memory.max" ]; then
            echo "$1" > "$group/memory.max"
        else
            rmdir "$group"
            group=""
            continue
        fi
        break
    done
}
# run_in_group BYTES: runs the copy in $work in a new group of that limit;
# the exit code in $rc, the times the group reached its limit in $hits, the
# kills of the kernel in it in $kills.
run_in_group() {
    make_group "$1"
    (cd "$work" && sh -c "echo \$\$ > '$group/cgroup.procs' && exec '$program' -f omnetpp.ini --quiet" > out.txt 2> err.txt)
    rc=$?
    if [ -f "$group/memory.failcnt" ]; then
        hits=$(cat "$group/memory.failcnt")
    else
        hits=$(awk '$1 == "max" { print $2 }' "$group/memory.events")
    fi
    if [ -f "$group/memory.events" ]; then
        kills=$(awk '$1 == "oom" || $1 == "oom_kill" { n += $2 } END { print n + 0 }' "$group/memory.events")
    else
        kills=$(awk '$1 == "oom_kill" { n += $2 } END { print n + 0 }' "$group/memory.oom_control")
    fi
    # The group is empty once its process has gone.
    tries=0
    while ! rmdir "$group" 2>/dev/null && [ "$tries" -lt 50 ]; do
        tries=$((tries + 1))
        sleep 0.1
    done
}
make_group 3221225472
if [ -z "$group" ]; then
    echo "No memory control group can be made here: skipped"
    exit 77
fi
rmdir "$group"
failed=0
rm -rf "$work" && mkdir -p "$work" && find "$source" -maxdepth 1 -type f -exec cp -t "$work" {} +
sed -i -E '/^\[2\]$/,/^\[/ s/^([01] +2 +100 +I( +[0-9]+){4} +)8( +)/\165534\3/' "$work/Host1.conf"
if [ "$(grep -c ' 65534 ' "$work/Host1.conf")" -ne 2 ]; then
    echo "FAILED: Host1's ports were not given 65534 peers"
    exit 1
fi
run_in_group 3221225472
message=$(head -n 1 "$work/err.txt")
echo "3 GB, 65534 peers: exit code $rc: $message"
if [ "$rc" -ne 1 ] || ! printf '%s\n' "$message" |
    grep -Eq "Not enough memory to create the module .*: the memory limit of the control group /velmora-memory-run-[0-9]+ \(cgroup v[12] memory\.(limit_in_bytes|max)\), with [0-9.]+ MB of its 3072\.0 MB in use, leaves "; then
    echo "FAILED: the run was not stopped at set-up with its message"
    failed=1
fi

rm -rf "$work" && mkdir -p "$work" && find "$source" -maxdepth 1 -type f -exec cp -t "$work" {} +
run_in_group $((small << 20))
echo "$small MB, the shipped bed: exit code $rc: $(tail -n 1 "$work/err.txt")"
if [ "$rc" -ne 0 ] || ! tail -n 1 "$work/err.txt" | grep -Eq "^\*\* 5561 I/Os requested, 5561 completed, 0 aborted; "; then
    echo "FAILED: the shipped bed did not run to its end in $small MB"
    cat "$work/err.txt"
    failed=1
fi

for mb in 64 768; do
    rm -rf "$work" && mkdir -p "$work" && find "$source" -maxdepth 1 -type f -exec cp -t "$work" {} + && make_burst "$work" || failed=1
    run_in_group $((mb << 20))
    said=$(grep '^<!> Memory' "$work/err.txt")
    echo "$mb MB, 1,000,000 I/Os open: exit code $rc, the limit reached $hits times, $kills kills: $said"
    if [ "$kills" != 0 ]; then
        echo "FAILED: the kernel killed in the group"
        failed=1
    fi
    check_limit_stop "$work" "$rc" "^<!> Memory running out${cut_instant} at t=[0-9.]+ s after [0-9]+ events: [0-9.]+ MB in use of $mb\.0 MB, the memory limit of the control group /velmora-memory-run-[0-9]+ \(cgroup v[12] memory\.(limit_in_bytes|max)\); [0-9.]+ MB left, kept for the end of the run$" \
        "memory limit" || failed=1
    left=$(printf '%s\n' "$said" | sed -nE 's/.*; ([0-9.]+) MB left, kept for the end of the run$/\1/p')
    if ! awk -v left="${left:-0}" 'BEGIN { exit !(left + 0 >= 8) }'; then
        echo "FAILED: the run stopped with less than the 8 MB kept for its end left"
        failed=1
    fi
done
rm -rf "$work"
exit $failed
