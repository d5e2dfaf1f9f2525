# Runs PROGRAM in copies of the test bed SOURCE (under WORK, removed
# afterwards), each with one change to its files, and checks what each run
# says of the work it leaves undone: the exit code, the lines on stderr that
# begin with "<!> " (all of them, in order) and a WARNING row in
# progData/Warnings.txt for every warning. The shipped bed, with the
# default and with one concurrent sequence per exchange pool, says only that
# the first writes came before the copy was announced. With SANITIZED set,
# each run many times slower, only the row of target ports and the board of
# targets are run. RUN_TIMEOUT (seconds) stops a run that hangs.

set(failures "")
file(REMOVE_RECURSE "${WORK}")
file(GLOB inputs LIST_DIRECTORIES false "${SOURCE}/*")

# Copies the bed into WORK/NAME and, for each triple FILE FROM TO that
# follows, replaces in FILE of the copy the text FROM with TO (texts without
# ';', which separates them).
function(bed_copy name)
  set(dir "${WORK}/${name}")
  file(MAKE_DIRECTORY "${dir}")
  file(COPY ${inputs} DESTINATION "${dir}")
  set(edits "${ARGN}")
  list(LENGTH edits left)
  while(left GREATER 0)
    list(POP_FRONT edits file from to)
    file(READ "${dir}/${file}" text)
    string(FIND "${text}" "${from}" at)
    if(at LESS 0)
      message(FATAL_ERROR "${name}: ${file} holds no \"${from}\"")
    endif()
    string(REPLACE "${from}" "${to}" text "${text}")
    file(WRITE "${dir}/${file}" "${text}")
    list(LENGTH edits left)
  endwhile()
endfunction()

# Runs the copy NAME; fails unless it exits with RC and its "<!> " lines are
# the remaining arguments, each a warning of the module MODULE|TEXT, or the
# error text when RC is 1.
function(expect name rc)
  set(dir "${WORK}/${name}")
  execute_process(COMMAND "${PROGRAM}" -f omnetpp.ini WORKING_DIRECTORY "${dir}" TIMEOUT ${RUN_TIMEOUT}
                  OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE got)
  string(REGEX MATCHALL "<!> [^\n]*" said "${err}")
  set(wanted "")
  set(log "")
  if(EXISTS "${dir}/progData/Warnings.txt")
    file(READ "${dir}/progData/Warnings.txt" log)
  endif()
  foreach(line IN LISTS ARGN)
    string(FIND "${line}" "|" bar)
    string(SUBSTRING "${line}" 0 ${bar} module)
    math(EXPR from "${bar} + 1")
    string(SUBSTRING "${line}" ${from} -1 text)
    if(rc EQUAL 1)
      list(APPEND wanted "<!> Error in module ${module}: ${text}")
    else()
      list(APPEND wanted "<!> Warning in module ${module}: ${text}")
      string(FIND "${log}" "${module}" row)
      string(FIND "${log}" "WARNING: ${text}\n" inLog)
      if(row LESS 0 OR inLog LESS 0)
        message("FAILED: ${name}: progData/Warnings.txt lacks \"WARNING: ${text}\"")
        set(failures "${failures}; ${name} log" PARENT_SCOPE)
      endif()
    endif()
  endforeach()
  if(NOT got EQUAL rc OR NOT "${said}" STREQUAL "${wanted}")
    string(REPLACE ";" "\n" saidLines "${said}")
    string(REPLACE ";" "\n" wantedLines "${wanted}")
    message("FAILED: ${name}: exit code ${got}, said\n${saidLines}\ninstead of exit code ${rc} and\n${wantedLines}")
    set(failures "${failures}; ${name}" PARENT_SCOPE)
  else()
    message("${name}: as expected")
  endif()
  file(REMOVE_RECURSE "${dir}")
endfunction()

set(dev1 "Velmora.DataCtr1.Dev1")
set(board "${dev1}.Chip[1].Scsi")
set(data "${dev1}.CtrlMemCch.LunCtrl[1]")
set(logLun "${dev1}.CtrlMemCch.LunCtrl[2]")
set(announcedLate " of its host writes came before its remote copy was announced and were never copied to it")
set(never " of its host writes were never copied: no path announced its remote copy, which the LUN mask of Chip[1]")

if(NOT SANITIZED)
bed_copy(shipped)
expect(shipped 0 "${data}|LUN_WWN [DC1_ORA_DATA] : 1${announcedLate}" "${logLun}|LUN_WWN [DC1_ORA_LOG] : 1${announcedLate}")

# One sequence per pool: each port logs in to one target at a time, and the
# preferred targets' paths come last.
set(oneSequence omnetpp.ini "defConCurrSeq = 16" "defConCurrSeq = 1")
bed_copy(one_sequence ${oneSequence})
expect(one_sequence 0 "${logLun}|LUN_WWN [DC1_ORA_LOG] : 1${announcedLate}"
       "Velmora.DataCtr2.Dev2.CtrlMemCch.LunCtrl[2]|LUN_WWN [DC2_SAP_LOG] : 1${announcedLate}")

endif()

# A mirror row whose mask gives the board's target ports.
bed_copy(target_port_mask Dev1.conf "1        DC1_ORA_DATA    2,3       NxPort[2]"
         "1        DC1_ORA_DATA    0,1       NxPort[0]")
expect(target_port_mask 0
       "${board}|\"DC1_ORA_DATA\" : the LUN_MASK 0,1 (line 41) names no initiator port of board ${dev1}.Chip[1], whose initiator ports are 2,3: no path carries the LUN's copies, and none of its writes is copied. Please check section [2.1] of the file \"Dev1.conf\""
       "${data}|LUN_WWN [DC1_ORA_DATA] : 305${never} (line 41) names (section [2.1] of the file \"Dev1.conf\")"
       "${logLun}|LUN_WWN [DC1_ORA_LOG] : 1${announcedLate}")

if(NOT SANITIZED)
# The array with the remote copies out of the mirroring zone.
bed_copy(copies_unzoned ZoneSet.txt
         "DataCtr3.Dev3.Chip[0].NxPort[0]\nDataCtr3.Dev3.Chip[0].NxPort[1]\nDataCtr3.Dev3.Chip[0].NxPort[2]\n" "")
set(unoffered "which no target it reaches offers. Please check section [2.1] of the file \"Dev1.conf\"")
expect(copies_unzoned 0
       "${board}|The LUN mask of board ${dev1}.Chip[1] names LUN \"DC1_ORA_DATA\", ${unoffered}"
       "${board}|The LUN mask of board ${dev1}.Chip[1] names LUN \"DC1_ORA_LOG\", ${unoffered}"
       "${data}|LUN_WWN [DC1_ORA_DATA] : 299${never} (line 41) names (section [2.1] of the file \"Dev1.conf\")"
       "${logLun}|LUN_WWN [DC1_ORA_LOG] : 270${never} (line 42) names (section [2.1] of the file \"Dev1.conf\")")

endif()

# A mirror row for a board whose ports are all targets.
bed_copy(board_of_targets Dev3.conf "(none: the board has no initiator port)"
         "\n0        DC1_ORA_DATA    0         -             -")
expect(board_of_targets 1
       "Velmora.DataCtr3.Dev3.Chip[0].Scsi|---> \"DC1_ORA_DATA\" : board Velmora.DataCtr3.Dev3.Chip[0] has no initiator port, so no row of section [2.1] can give it a LUN (ChipIdx 0, line 36): its remote-mirror initiator never has a path. Please check the FCP field of its ports in section [2] and section [2.1] of the file \"Dev3.conf\"")

if(NOT SANITIZED)
# A host's preferred target: a port of its array without a cable.
bed_copy(uncabled_preferred_target Host1.conf "NxPort[0]     DataCtr1.Dev1.Chip[0].NxPort[0]"
         "NxPort[0]     DataCtr1.Dev1.Chip[0].NxPort[2]")
expect(uncabled_preferred_target 0
       "Velmora.DataCtr1.Host1.Scsi|LUN \"DC1_ORA_DATA\" of host Velmora.DataCtr1.Host1 prefers the target port DataCtr1.Dev1.Chip[0].NxPort[2] (PRI_TAR_WWPN), which offers it on no path of the host (a port without a cable): the LUN's I/O takes another path. Please check section [2.1] of the file \"Host1.conf\""
       "${data}|LUN_WWN [DC1_ORA_DATA] : 1${announcedLate}" "${logLun}|LUN_WWN [DC1_ORA_LOG] : 1${announcedLate}")

# A host zoned to both arrays of a mirrored LUN, told once its port has
# logged in to each target one at a time.
bed_copy(two_arrays ZoneSet.txt "[RemoteMirror]"
         "[Host5Dev3]\nDataCtr1.Host5.NxPort[0]\nDataCtr3.Dev3.Chip[0].NxPort[2]\n\n[RemoteMirror]" ${oneSequence})
set(host5 "Velmora.DataCtr1.Host5")
set(arrays "Velmora.DataCtr1.Dev1 through Velmora.DataCtr1.Dev1.Chip[0].NxPort[0] and Velmora.DataCtr3.Dev3 through Velmora.DataCtr3.Dev3.Chip[0].NxPort[2]. The host takes them for one LUN and sends its I/O to the array of the path it chooses. Please check section [6] of the files \"Dev1.conf\" and \"Dev3.conf\" and the ZoneSet file")
expect(two_arrays 0 "${host5}.Scsi|Two arrays offer LUN \"DC1_ORA_DATA\" to host ${host5}: ${arrays}"
       "${host5}.Scsi|Two arrays offer LUN \"DC1_ORA_LOG\" to host ${host5}: ${arrays}"
       "${logLun}|LUN_WWN [DC1_ORA_LOG] : 1${announcedLate}")

endif()

file(REMOVE_RECURSE "${WORK}")
if(failures)
  message(FATAL_ERROR "failed:${failures}")
endif()
