# Runs PROGRAM on copies of the test bed SOURCE in WORK (removed afterwards)
# whose host processors (HostCpu.ini, section [1]) are thousands of times
# slower than shipped, so that a host's processor comes to its work long
# after the fabric and the arrays have moved on.
#
# 1. CPU_Clock 0.3 MHz, MEM_Clock 0.266 MHz: a host reads the REPORT LUNS and
#    INQUIRY answer files well after the LUN controller's RM_PTR has freed
#    its own copy of their names. The run goes to its end (exit code 0, no
#    error) and its closing line accounts for every I/O it requested. With
#    SANITIZED set, each run many times slower, the run is cut at 12 s, past
#    the answers that come after their RM_PTR and the first completions.
# 2. CPU_Clock 0.1 MHz: Host1's processor has not come to the PORT_DOWN of
#    NxPort[0] when the link event brings its link back; the GFF_ID queued
#    before is dropped as it leaves the FC-4 layer, with the late-work row
#    that names the link down that ended its login, and does not reach the
#    switch port ahead of the new fabric login.
# 3. Shipped host processors, the arrays' control memory (CmcCpu.ini) at
#    0.02 MHz and no link event, cut at 10 s: the targets answer the hosts'
#    commands long after their time-outs, but nothing ends a login, so no
#    port is logged out or logs in again and no path is torn down.

set(failures "")
function(fail what)
  message("FAILED: ${what}")
  set(failures "${failures}; ${what}" PARENT_SCOPE)
endfunction()

# A fresh copy of the bed with its host processors at CPU_CLOCK and
# MEM_CLOCK MHz, and LIMIT (when not empty) as its sim-time-limit.
function(slow_bed cpuClock memClock limit)
  slow_model(HostCpu.ini "1000 +266" "${cpuClock} ${memClock}" "${limit}")
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# The same for the processor model FILE whose shipped clocks match SHIPPED,
# given the clocks CLOCKS.
function(slow_model file shipped clocks limit)
  file(REMOVE_RECURSE "${WORK}")
  file(GLOB inputs LIST_DIRECTORIES false "${SOURCE}/*")
  file(MAKE_DIRECTORY "${WORK}")
  file(COPY ${inputs} DESTINATION "${WORK}")
  file(READ "${WORK}/${file}" text)
  string(REGEX REPLACE "\nCPU_Clock +MEM_Clock\n${shipped}\n" "\nCPU_Clock   MEM_Clock\n${clocks}\n" edited "${text}")
  if(edited STREQUAL text)
    fail("${file} has the shipped clocks")
  endif()
  file(WRITE "${WORK}/${file}" "${edited}")
  if(limit)
    file(READ "${WORK}/omnetpp.ini" ini)
    string(REPLACE "\nsim-time-limit = 120s" "\nsim-time-limit = ${limit}" ini "${ini}")
    file(WRITE "${WORK}/omnetpp.ini" "${ini}")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# Runs the copy, stopped after RUN_TIMEOUT seconds; sets rc and err (stderr)
# in the caller.
function(run_bed)
  execute_process(COMMAND "${PROGRAM}" -f omnetpp.ini WORKING_DIRECTORY "${WORK}" TIMEOUT ${RUN_TIMEOUT}
                  OUTPUT_QUIET ERROR_VARIABLE e RESULT_VARIABLE r)
  message("exit code ${r}\n${e}")
  set(rc ${r} PARENT_SCOPE)
  set(err "${e}" PARENT_SCOPE)
endfunction()

# 1. The answers read after their RM_PTR.
if(SANITIZED)
  slow_bed(0.3 0.266 12s)
  set(least 1)
else()
  slow_bed(0.3 0.266 "")
  set(least 1000)
endif()
run_bed()
if(NOT rc EQUAL 0 OR err MATCHES "<!> Error|Sanitizer|runtime error")
  fail("the 0.3 MHz run ends without an error")
endif()
if(NOT SANITIZED AND NOT err MATCHES "\\*\\* No more events at ")
  fail("the 0.3 MHz run goes to its end")
endif()
if(err MATCHES "\\*\\* ([0-9]+) I/Os requested, ([0-9]+) completed, ([0-9]+) aborted(, ([0-9]+) open)?")
  set(open 0)
  if(CMAKE_MATCH_5)
    set(open ${CMAKE_MATCH_5})
  endif()
  math(EXPR ended "${CMAKE_MATCH_2} + ${CMAKE_MATCH_3} + ${open}")
  if(NOT ended EQUAL CMAKE_MATCH_1 OR CMAKE_MATCH_2 LESS least)
    fail("the 0.3 MHz run completes its I/Os and accounts for every one")
  endif()
else()
  fail("the 0.3 MHz run closes with its I/O counts")
endif()

# 2. Work made for the login before the link went down.
slow_bed(0.1 0.266 "")
run_bed()
if(err MATCHES "Port Mode is unknown")
  fail("the 0.1 MHz run sends no sequence made for the old login ahead of the new fabric login")
endif()
file(READ "${WORK}/progData/Warnings.txt" rows)
if(NOT rows MATCHES "Velmora.DataCtr1.Host1.Fc4.0..Fc4Ctrl +WARNING: Late FC_SEQ_PAYLOAD dropped: made for the link of NxPort.0. #1, which link down ended at 1200.0000 ms .now #2.\n")
  fail("the 0.1 MHz run drops Host1's late sequence with its row")
endif()

# 3. A slow control memory and no link event.
slow_model(CmcCpu.ini "800 +400" "0.02 400" 10s)
file(WRITE "${WORK}/LinkEvents.txt" "; no link events\n")
run_bed()
if(NOT rc EQUAL 0 OR err MATCHES "<!> Error")
  fail("the slow control memory's run ends without an error")
endif()
file(READ "${WORK}/progData/Warnings.txt" rows)
foreach(sign "still logged in" "LOGO" "has been removed")
  if(rows MATCHES "${sign}")
    fail("the slow control memory's run ends no login (\"${sign}\")")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
if(failures)
  message(FATAL_ERROR "failed:${failures}")
endif()
