#!/bin/sh
# Runs PROGRAM on a copy of the test bed SOURCE in WORK (removed afterwards)
# inside a memory control group of 3 GB, with both of Host1's ports
# allowing 65534 peers: some 262,000 pair modules, which touch about 3.4 GB
# once the run goes. The set-up must see that they would not fit and stop
# with exit code 1 and its message, rather than the group's out-of-memory
# killer ending the run with no word. Skipped (77) where no memory group can
# be made here.
program=$1
source=$2
work=$3
group=""
for parent in /sys/fs/cgroup/memory /sys/fs/cgroup; do
    [ -w "$parent" ] || continue
    mkdir "$parent/velmora-memory-run-$$" 2>/dev/null || continue
    group="$parent/velmora-memory-run-$$"
    if [ -f "$group/memory.limit_in_bytes" ]; then
        echo 3221225472 > "$group/memory.limit_in_bytes"
    elif [ -f "$group/memory.max" ]; then
        echo 3221225472 > "$group/memory.max"
    else
        rmdir "$group"
        group=""
        continue
    fi
    break
done
if [ -z "$group" ]; then
    echo "No memory control group can be made here: skipped"
    exit 77
fi
rm -rf "$work" && mkdir -p "$work" && cp "$source"/* "$work"/ 2>/dev/null
sed -i -E '/^\[2\]$/,/^\[/ s/^([01] +2 +100 +I( +[0-9]+){4} +)8( +)/\165534\3/' "$work/Host1.conf"
if [ "$(grep -c ' 65534 ' "$work/Host1.conf")" -ne 2 ]; then
    echo "FAILED: Host1's ports were not given 65534 peers"
    rmdir "$group"
    exit 1
fi
(cd "$work" && sh -c "echo \$\$ > '$group/cgroup.procs' && exec '$program' -f omnetpp.ini --quiet" > out.txt 2> err.txt)
rc=$?
rmdir "$group"
message=$(head -n 1 "$work/err.txt")
echo "exit code $rc: $message"
if [ "$rc" -ne 1 ] || ! printf '%s\n' "$message" | grep -q "Not enough memory to create the module"; then
    echo "FAILED: the run was not stopped at set-up with its message"
    exit 1
fi
rm -rf "$work"
