# Sourced by the scripts of runs under limits of the machine.
# A run whose limit comes in the middle of a simulated instant ends at the
# instant's end, unless the instant takes too long on a slow or busy machine:
# then its cause is said to have cut the instant. The cause's line matches
# with this between the cause and " at t=".
cut_instant='( \(in the middle of a simulated instant\))?'
# make_burst FOLDER: turns the copy of the test bed in FOLDER into one whose
# I/Os stay open: Host1 issues 1,000,000 I/Os 120 ns apart to DC1_ORA_DATA,
# keeping as many open at once as it may, and Dev1 serves as many of that
# LUN's at once. Their records grow by some hundreds of megabytes a second
# of the run's wall time until the machine's limit is reached.
make_burst() {
    sed -i -E -e 's/^(64 +133 +HostCpu +8 +)64 +16$/\12147483647 2147483647/' \
        -e 's/^DC1_ORA_DATA +500 +0 +OltpRead$/DC1_ORA_DATA    1000000 0           Burst/' \
        -e 's/^RedoLog .*/&\nBurst       70    Db8K          DataRandom     Gap120ns/' \
        -e 's/^Redo10ms .*/&\nGap120ns     const_gap     3      -        -         -          -      -      0.00012 -      -/' \
        "$1/Host1.conf" &&
        sed -i -E 's/^(DC1_ORA_DATA +[0-9]+ +[0-9]+ +)64 /\12147483647 /' "$1/Dev1.conf" &&
        [ "$(grep -c '2147483647\|Burst\|Gap120ns' "$1/Host1.conf" "$1/Dev1.conf" | awk -F: '{ n += $2 } END { print n }')" -eq 5 ]
}

# check_limit_stop FOLDER RC CAUSE LIMIT: the run in FOLDER ended with exit
# code RC 1 as a limit ends it: its err.txt has the line of the cause (an
# extended regular expression) and ends with the closing line that counts
# the I/Os open at the LIMIT ("memory limit", "disk space limit"),
# its four finish files are written and no temporary file is left. Prints
# what fails and returns 1 then.
check_limit_stop() {
    folder=$1
    rc=$2
    cause=$3
    at=$4
    failed_here=0
    if [ "$rc" -ne 1 ]; then
        echo "FAILED: exit code $rc"
        failed_here=1
    fi
    if ! grep -Eq "$cause" "$folder/err.txt"; then
        echo "FAILED: no line naming the cause"
        failed_here=1
    fi
    if ! tail -n 1 "$folder/err.txt" | grep -Eq "^\*\* [0-9]+ I/Os requested, [0-9]+ completed, [0-9]+ aborted, [1-9][0-9]* open at the $at; "; then
        echo "FAILED: the closing line does not end the run"
        failed_here=1
    fi
    for f in CtrlMemCch DeviceLUNs DiskStat ScsiInitiator; do
        if [ ! -s "$folder/progData/finish/$f.Finish" ]; then
            echo "FAILED: no finish file $f.Finish"
            failed_here=1
        fi
    done
    left=$(find "$folder/progData" -name '*.tmp' | wc -l)
    if [ "$left" -ne 0 ]; then
        echo "FAILED: $left temporary files left"
        failed_here=1
    fi
    [ "$failed_here" -eq 0 ] || tail -n 5 "$folder/err.txt"
    return $failed_here
}

# check_whole_account FOLDER: the run in FOLDER accounts for every I/O its
# streams issued: each host's block of ScsiInitiator.Finish requests as many
# as the rows of the host's workload files, and the closing line, the last
# line of err.txt, adds up. Prints what fails and returns 1 then.
check_whole_account() {
    counted=$(awk '/^Velmora\..*\.Host[0-9]+\.Scsi$/ { host = $1; sub(/\.Scsi$/, "", host); next }
                   /^Velmora\./ { host = "" }
                   host != "" && /IO Reqs *:/ { n[host] += $NF }
                   END { for (h in n) if (n[h] > 0) print h, n[h] }' "$1/progData/finish/ScsiInitiator.Finish" | sort)
    issued=$(for f in "$1"/progData/ioGen/*.IoWrkLoad; do
                 [ -e "$f" ] || continue
                 host=$(basename "$f")
                 echo "${host%%.IoGen.*} $(grep -c '^ *[0-9]' "$f")"
             done | awk '{ n[$1] += $2 } END { for (h in n) if (n[h] > 0) print h, n[h] }' | sort)
    if [ "$counted" != "$issued" ]; then
        echo "FAILED: the hosts' blocks count $(echo $counted), their streams issued $(echo $issued)"
        return 1
    fi
    if ! tail -n 1 "$1/err.txt" | awk '{ sub(/^\*\* /, ""); gsub(/,/, "") }
            $2 == "I/Os" && $3 == "requested" { open = $9 == "open" ? $8 : 0; exit !($1 == $4 + $6 + open) } { exit 1 }'; then
        echo "FAILED: the closing line does not add up: $(tail -n 1 "$1/err.txt")"
        return 1
    fi
}
