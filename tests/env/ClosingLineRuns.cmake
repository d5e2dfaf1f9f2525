# Runs PROGRAM on copies of the test bed SOURCE in WORK (removed afterwards)
# and checks the line that closes each run against what the run wrote: the
# I/Os requested, completed, aborted and, in a run cut short, open (under way
# or waiting) summed over finish/ScsiInitiator.Finish, the warnings and rows
# of Warnings.txt and the rows of IoFail.txt; and the warnings at the run's
# end of the I/Os a stream did not issue, against its workload file.
#
# 1. No link events, every LUN in its mask and no write before its remote
#    copy is known: nothing is aborted or warned of, so --quiet prints
#    nothing at all; without it the line says so.
# 2. A LUN-mask typo in Host1.conf: the host's I/Os to that LUN abort, the
#    run still ends with exit code 0, and even --quiet prints the line, which
#    names IoFail.txt.
# 3. sim-time-limit = 1.2s, amid the link events and the remote copies: the
#    line counts the I/Os open at the limit, and each stream cut is named
#    with the I/Os it issued.
# 4. Host1's DC1_ORA_DATA with a mean gap of 1000 ms, cut by the shipped
#    limit; Host5's DC1_FILE walking from block 17,929,000 to its LUN's end;
#    Host10's sizes of 2048 KB, cut to 1 MiB: each is named with its counts.
# 5. sim-time-limit = 50ms, before any LUN is found: every stream is named,
#    with the limit as the cause.
# 6. sim-time-limit = 109.2146ms, as Host1's first I/O waits for its I/O
#    index: the initiators' blocks count every I/O the streams issued.
# With SANITIZED set, each run many times slower, case 4, which runs to the
# shipped limit, is left out.

set(failures "")
function(fail what)
  message("FAILED: ${what}")
  set(failures "${failures}; ${what}" PARENT_SCOPE)
endfunction()

# Fails unless VALUE is above BOUND.
function(expect_above value bound what)
  if(NOT value GREATER bound)
    fail("${what}")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

function(copy_bed)
  file(REMOVE_RECURSE "${WORK}")
  file(GLOB inputs LIST_DIRECTORIES false "${SOURCE}/*")
  file(MAKE_DIRECTORY "${WORK}")
  file(COPY ${inputs} DESTINATION "${WORK}")
endfunction()

# Replaces REGEX by REPLACEMENT in FILE of the copy; fails with WHAT when
# nothing matches.
function(edit_copy file regex replacement what)
  file(READ "${WORK}/${file}" text)
  string(REGEX REPLACE "${regex}" "${replacement}" edited "${text}")
  if(edited STREQUAL text)
    fail("${what}")
  endif()
  file(WRITE "${WORK}/${file}" "${edited}")
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# Runs the copy with the given options; sets rc and err (stderr) in the caller.
function(run_bed)
  execute_process(COMMAND "${PROGRAM}" -f omnetpp.ini ${ARGN}
                  WORKING_DIRECTORY "${WORK}"
                  OUTPUT_QUIET ERROR_VARIABLE e RESULT_VARIABLE r)
  message("run ${ARGN}: exit code ${r}\n${e}")
  set(rc ${r} PARENT_SCOPE)
  set(err "${e}" PARENT_SCOPE)
endfunction()

# Sums the figure after LABEL over every initiator of ScsiInitiator.Finish.
function(finish_sum label out)
  file(STRINGS "${WORK}/progData/finish/ScsiInitiator.Finish" rows REGEX "${label} *:")
  set(sum 0)
  foreach(row IN LISTS rows)
    string(REGEX MATCH "[0-9]+$" n "${row}")
    math(EXPR sum "${sum} + ${n}")
  endforeach()
  set(${out} ${sum} PARENT_SCOPE)
endfunction()

# The rows of a log (each starts with its number) that match REGEX; 0 when
# the run did not write the log.
function(log_rows file regex out)
  set(n 0)
  if(EXISTS "${WORK}/${file}")
    file(STRINGS "${WORK}/${file}" rows REGEX "^ *[0-9]+ .*${regex}")
    list(LENGTH rows n)
  endif()
  set(${out} ${n} PARENT_SCOPE)
endfunction()

# Fails unless LINE starts with the initiators' totals of the run, and they
# add up. For a run cut short, the optional argument is the time the open
# I/Os are counted at ("the time limit").
function(check_totals line)
  finish_sum("IO Reqs" requested)
  finish_sum("IOs succ" completed)
  finish_sum("IOs abrt" aborted)
  finish_sum("IOs (open|wait)" open)
  set(want "${requested} I/Os requested, ${completed} completed, ${aborted} aborted")
  if(ARGN)
    string(APPEND want ", ${open} open at ${ARGN}")
  endif()
  string(APPEND want "; ")
  string(FIND "${line}" "${want}" at)
  if(NOT at EQUAL 0)
    fail("the line starts with the initiators' totals: ${want}")
  endif()
  math(EXPR ended "${completed} + ${aborted} + ${open}")
  if(NOT ended EQUAL requested)
    fail("every I/O requested completed, aborted or is open: ${want}")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# The I/Os that table GEN of HOST (its path) issued: the rows of its workload
# file that match REGEX.
function(workload_rows host gen regex out)
  file(STRINGS "${WORK}/progData/ioGen/${host}.IoGen.Gen[${gen}].IoWrkLoad" rows REGEX "^[0-9].*${regex}")
  list(LENGTH rows n)
  set(${out} ${n} PARENT_SCOPE)
endfunction()

# The workload tables of the run: the rows of the generators' dumps.
function(count_tables out)
  set(tables "")
  file(GLOB dumps "${WORK}/progData/ioGen/*.IoGenTbl")
  foreach(dump IN LISTS dumps)
    file(STRINGS "${dump}" rows REGEX "^[0-9]+ ")
    list(APPEND tables ${rows})
  endforeach()
  list(LENGTH tables n)
  set(${out} ${n} PARENT_SCOPE)
endfunction()

# Fails unless the run's stderr ERR names COUNT streams cut at END ("1.2 s,
# at its sim-time-limit"), each with as many I/Os issued as its workload
# file has rows, and fewer than it was given.
function(check_cut_streams err end count)
  string(REGEX MATCHALL "Gen\\[[0-9]+\\] of host [^ ]+ names LUN \"[^\"]+\", whose stream was cut when the run ended at ${end}: it issued [0-9]+ of its [0-9]+ IOs" cuts "${err}")
  list(LENGTH cuts n)
  if(NOT n EQUAL count)
    fail("${count} streams are named as cut at ${end} (${n})")
  endif()
  foreach(cut IN LISTS cuts)
    string(REGEX MATCH "Gen\\[([0-9]+)\\] of host ([^ ]+) .* issued ([0-9]+) of its ([0-9]+) IOs" _ "${cut}")
    set(issued ${CMAKE_MATCH_3})
    set(given ${CMAKE_MATCH_4})
    workload_rows(${CMAKE_MATCH_2} ${CMAKE_MATCH_1} "" rows)
    if(NOT rows EQUAL issued OR NOT issued LESS given)
      fail("${cut}: its workload file has ${rows} rows")
    endif()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# The closing line in stderr ERR, without its "** ".
function(closing_line err out)
  string(REGEX MATCH "\\*\\* [0-9]+ I/Os requested[^\n]*" line "${err}")
  string(REPLACE "** " "" line "${line}")
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

# Fails unless LINE ends with WANT.
function(expect_ending line want)
  string(FIND "${line}" "${want}" at REVERSE)
  string(LENGTH "${line}" n)
  string(LENGTH "${want}" w)
  math(EXPR end "${n} - ${w}")
  if(at EQUAL -1 OR NOT at EQUAL end)
    fail("the line \"${line}\" ends \"${want}\"")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# 1. A clean run. Host1's and Host2's database streams start half a second
# after their LUNs are found, when the remote copies are known too, so that
# no write goes uncopied.
copy_bed()
file(WRITE "${WORK}/LinkEvents.txt" "; no link events\n")
foreach(host Host1 Host2)
  edit_copy(${host}.conf "\n(DC1_ORA_[A-Z]+ +[0-9]+ +)[0-9]+ " "\n\\1500 " "${host}.conf has database streams to start late")
endforeach()
run_bed(--quiet)
if(NOT rc EQUAL 0)
  fail("the clean run ends with exit code 0")
endif()
if(NOT err STREQUAL "")
  fail("a quiet clean run prints nothing on stderr")
endif()
run_bed()
closing_line("${err}" line)
check_totals("${line}")
finish_sum("IO Reqs" requested)
expect_above(${requested} 1000 "the test bed requests its I/Os (${requested})")
finish_sum("IOs abrt" aborted)
if(NOT aborted EQUAL 0)
  fail("no I/O of the clean run aborts")
endif()
log_rows(progData/Warnings.txt "" rows)
expect_above(${rows} 0 "the clean run logs its notices")
expect_ending("${line}" "; no warnings among the ${rows} rows of progData/Warnings.txt")
if(EXISTS "${WORK}/progData/IoFail.txt")
  fail("the clean run writes no IoFail.txt")
endif()
if(NOT err MATCHES "No more events at[^\n]*\n\\*\\* [0-9]+ I/Os requested")
  fail("the closing line follows the run's end")
endif()

# 2. A LUN-mask typo.
copy_bed()
edit_copy(Host1.conf "\nDC1_ORA_DATA( +[0-9]+,[0-9]+ )" "\nDC1_ORA_DATX\\1" "Host1.conf has a LUN mask line to misspell")
run_bed(--quiet)
if(NOT rc EQUAL 0)
  fail("the run with aborted I/Os still ends with exit code 0")
endif()
closing_line("${err}" line)
check_totals("${line}")
finish_sum("IOs abrt" aborted)
expect_above(${aborted} 100 "Host1's I/Os to the misspelt LUN abort (${aborted})")
log_rows(progData/Warnings.txt "" rows)
log_rows(progData/Warnings.txt "(WARNING|ALERT):" warned)
log_rows(progData/IoFail.txt "" fails)
expect_above(${fails} 0 "the aborts are rows of IoFail.txt")
expect_above(${warned} 0 "the link events of the run are warned of")
expect_ending("${line}" "; ${warned} warnings among the ${rows} rows of progData/Warnings.txt; ${fails} rows in progData/IoFail.txt")

# 3. A short time limit.
copy_bed()
edit_copy(omnetpp.ini "\nsim-time-limit = 120s" "\nsim-time-limit = 1.2s" "omnetpp.ini has a time limit to shorten")
run_bed()
closing_line("${err}" line)
check_totals("${line}" "the time limit")
finish_sum("IOs (open|wait)" open)
expect_above(${open} 0 "I/Os are open at the limit")
count_tables(tables)
check_cut_streams("${err}" "1.2 s, at its sim-time-limit" ${tables})

if(NOT SANITIZED)
# 4. Streams that the limit and their own rules stop.
copy_bed()
edit_copy(Host1.conf "\n(Oltp4ms +exponential +[0-9]+( +-)+ +)4 " "\n\\11000 " "Host1.conf has a gap to lengthen")
edit_copy(Host5.conf "\n(FileSeq +seq_block +[0-9]+ +)1000000" "\n\\117929000" "Host5.conf has a walk to move")
edit_copy(Host10.conf "\n(Chunk256K +const_size +[0-9]+ +)256" "\n\\12048" "Host10.conf has a size to grow")
run_bed()
closing_line("${err}" line)
check_totals("${line}" "the time limit")
check_cut_streams("${err}" "120 s, at its sim-time-limit" 1)
workload_rows(Velmora.DataCtr1.Host5 0 "" walked)
workload_rows(Velmora.DataCtr2.Host10 0 "" sized)
workload_rows(Velmora.DataCtr2.Host10 0 " 1024\\.000 " cut)
file(READ "${WORK}/progData/Warnings.txt" log)
foreach(w "IO Generation Table Gen[0] of host Velmora.DataCtr1.Host5 names LUN \"DC1_FILE\", whose sequential stream from block 17929000 (Block Pattern \"FileSeq\") reached the end of the LUN's 17929472 blocks: it issued ${walked} of its 150 IOs. Please check section [3.1.2] of the file \"Host5.conf\""
          "Size Pattern \"Chunk256K\" drew sizes above 1024 KB, the largest IO, for ${cut} of the ${sized} IOs it sized, which were cut to 1024 KB. Please check section [3.1.1] of the file \"Host10.conf\"")
  string(FIND "${err}" "${w}" shown)
  string(FIND "${log}" "WARNING: ${w}" logged)
  if(shown EQUAL -1 OR logged EQUAL -1 OR cut EQUAL 0)
    fail("the run's end warns, on stderr and in Warnings.txt: ${w}")
  endif()
endforeach()

endif()

# 5. A limit before any LUN is found.
copy_bed()
edit_copy(omnetpp.ini "\nsim-time-limit = 120s" "\nsim-time-limit = 50ms" "omnetpp.ini has a time limit to shorten")
run_bed()
closing_line("${err}" line)
check_totals("${line}" "the time limit")
string(REGEX MATCHALL "names LUN \"[^\"]+\", which no path had announced when the run ended at 0.05 s, at its sim-time-limit: its [0-9]+ IOs were never generated" unfound "${err}")
list(LENGTH unfound n)
count_tables(tables)
if(NOT n EQUAL tables OR tables EQUAL 0)
  fail("each of the ${tables} streams is named as unannounced at the limit (${n})")
endif()

# 6. A limit just after Host1's first I/O came to its initiator, which has
# not yet given it its I/O index: it counts it as waiting, in its block too.
copy_bed()
edit_copy(omnetpp.ini "\nsim-time-limit = 120s" "\nsim-time-limit = 109.2146ms" "omnetpp.ini has a time limit to shorten")
run_bed()
closing_line("${err}" line)
check_totals("${line}" "the time limit")
finish_sum("IO Reqs" requested)
set(issued 0)
file(GLOB workloads "${WORK}/progData/ioGen/*.IoWrkLoad")
foreach(workload IN LISTS workloads)
  file(STRINGS "${workload}" rows REGEX "^ *[0-9]")
  list(LENGTH rows n)
  math(EXPR issued "${issued} + ${n}")
endforeach()
file(STRINGS "${WORK}/progData/finish/ScsiInitiator.Finish" host1 REGEX "^Velmora.DataCtr1.Host1.Scsi$")
if(NOT requested EQUAL issued OR issued EQUAL 0 OR NOT host1)
  fail("the initiators' blocks count the ${issued} I/Os the streams issued, Host1's among them (${requested})")
endif()

file(REMOVE_RECURSE "${WORK}")
if(failures)
  message(FATAL_ERROR "closing line:${failures}")
endif()
