# Runs PROGRAM in a copy of the test bed SOURCE (in WORK, removed afterwards)
# once per log setting that names a file the run reads (ini files that hold
# no setting of their own too), a file the run makes for itself (its
# temporary files, module outputs and summaries, also through a link made
# before the run) or the file of another log, or that names a FIFO; and
# once per program-data folder at the root of the file system and a bare
# include line: each run must stop at set-up with exit code 1 and the
# message naming the setting and the file, and leave every input file as it
# was and no output written. Logs in files left by an earlier run under
# names that are only words of a device file, not models it names, are
# taken as logs.

set(failures "")

file(REMOVE_RECURSE "${WORK}")
file(GLOB inputs LIST_DIRECTORIES false "${SOURCE}/*")
# Included ini files that hold no setting: only a comment, nothing, and only
# another include.
set(notes "${WORK}_notes")
file(REMOVE_RECURSE "${notes}")
file(WRITE "${notes}/notes.ini" "# the settings are in omnetpp.ini\n")
file(WRITE "${notes}/empty.ini" "")
file(WRITE "${notes}/chain.ini" "include empty.ini\n")
list(APPEND inputs "${notes}/notes.ini" "${notes}/empty.ini" "${notes}/chain.ini")
file(MAKE_DIRECTORY "${WORK}")
file(COPY ${inputs} DESTINATION "${WORK}")

# Runs the copy with SETTING (lines of [Parameters]) ahead of its omnetpp.ini;
# `rc`, `out` and `err` are the run's.
macro(run_with setting)
  file(WRITE "${WORK}/refused.ini" "[Parameters]\n${setting}\n\ninclude omnetpp.ini\n")
  # A run that waits at set-up (on a FIFO, say) fails here, after RUN_TIMEOUT
  # seconds, instead of holding the test.
  execute_process(COMMAND "${PROGRAM}" -f refused.ini WORKING_DIRECTORY "${WORK}" TIMEOUT ${RUN_TIMEOUT}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  message("${setting}: exit code ${rc}\n${out}${err}")
endmacro()

# Fails unless every input is still as shipped, restoring those that are not.
macro(check_inputs setting)
  foreach(f IN LISTS inputs)
    get_filename_component(name "${f}" NAME)
    file(SHA1 "${f}" shipped)
    set(now "")
    if(EXISTS "${WORK}/${name}")
      file(SHA1 "${WORK}/${name}" now)
    endif()
    if(NOT now STREQUAL shipped)
      message("FAILED: ${setting} leaves ${name} as it was")
      set(failures "${failures}; ${name} after ${setting}")
      file(COPY "${f}" DESTINATION "${WORK}")
    endif()
  endforeach()
endmacro()

# Fails unless the run with SETTING stops with exit code 1 and a message
# matching WANT, every input is still as shipped and no output is written.
function(refused setting want)
  run_with("${setting}")
  if(NOT rc EQUAL 1 OR NOT "${err}" MATCHES "${want}")
    message("FAILED: ${setting} stops the run with \"${want}\"")
    set(failures "${failures}; ${setting}")
  endif()
  check_inputs("${setting}")
  if(EXISTS "${WORK}/progData")
    message("FAILED: ${setting} writes no output")
    set(failures "${failures}; progData after ${setting}")
    file(REMOVE_RECURSE "${WORK}/progData")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

set(tail ": a log is removed at set-up and written over, so it needs a file of its own. Please check the file \"refused.ini\"")
refused("Velmora.zoneSetConfFile = \"ZoneSet.txt\""
        "---> zoneSetConfFile = \"ZoneSet.txt\" names a file the run reads, the file of zoneSetFile = \"ZoneSet.txt\"${tail}")
refused("Velmora.linkEvConfFile = \"./LinkEvents.txt\""
        "---> linkEvConfFile = \"./LinkEvents.txt\" names a file the run reads, the file of linkEventFile = \"LinkEvents.txt\"${tail}")
refused("Velmora.ioFailFile = \"omnetpp.ini\""
        "---> ioFailFile = \"omnetpp.ini\" names a file the run reads, the ini file \"omnetpp.ini\"${tail}")
refused("Velmora.warningsFile = \"Dev3.conf\""
        "---> warningsFile = \"Dev3.conf\" names a file the run reads, the file of Velmora.DataCtr3.Dev3.confFile = \"Dev3.conf\"${tail}")
refused("Velmora.timingFile = \"HostCpu.ini\""
        "---> timingFile = \"HostCpu.ini\" names a file the run reads, the model file \"HostCpu.ini\" that \"Host1.conf\" names${tail}")
refused("Velmora.nxPortMapFile = \"VM36G15K.seek.full.ini\""
        "---> nxPortMapFile = \"VM36G15K.seek.full.ini\" names a file the run reads, the model file \"VM36G15K.seek.full.ini\" that \"Dev1.conf\" names${tail}")
# The model files of each model field of the host, array and switch files
# (an FC controller's model is read as a CPU model is).
foreach(model_of IN ITEMS "FcHba2G.ini=Host1.conf" "ChipCpu.ini=Dev1.conf" "FcArrayPort.ini=Dev1.conf"
                          "CmcCpu.ini=Dev1.conf" "VM36G15K.params.ini=Dev1.conf" "SwCpu.ini=Sw1.conf"
                          "FcSwAsic.ini=Sw1.conf")
  string(REPLACE "=" ";" model_of "${model_of}")
  list(GET model_of 0 model)
  list(GET model_of 1 device)
  refused("Velmora.warningsFile = \"${model}\""
          "---> warningsFile = \"${model}\" names a file the run reads, the model file \"${model}\" that \"${device}\" names${tail}")
endforeach()
# A model file that is not there yet: the log would be written at set-up and
# then read as the model.
file(READ "${WORK}/Host1.conf" host)
string(REPLACE "FcHba2G" "FcHba4G" host "${host}")
file(WRITE "${WORK}/Host1New.conf" "${host}")
refused("Velmora.DataCtr1.Host1.confFile = \"Host1New.conf\"\nVelmora.linkEvConfFile = \"FcHba4G.ini\""
        "---> linkEvConfFile = \"FcHba4G.ini\" names a file the run reads, the model file \"FcHba4G.ini\" that \"Host1New.conf\" names${tail}")
file(REMOVE "${WORK}/Host1New.conf")
refused("Velmora.timingFile = \"progData/../progData/Warnings.txt\""
        "---> timingFile = \"progData/../progData/Warnings.txt\" names the file of warningsFile = \"progData/Warnings.txt\": each log needs a file of its own. Please check the file \"refused.ini\"")
foreach(ini IN ITEMS notes.ini empty.ini chain.ini)
  refused("include notes.ini\ninclude chain.ini\nVelmora.ioFailFile = \"${ini}\""
          "---> ioFailFile = \"${ini}\" names a file the run reads, the ini file \"${ini}\"${tail}")
endforeach()

# Files the run makes for itself, named as they are or another way.
set(own_tail ": the run writes over it or removes it, so a log needs a file of its own. Please check the file \"refused.ini\"")
set(temporary "the temporary file \"progData/")
set(of_prog_data "\" of progDataDir = \"progData/\"")
# g.lnk: a link made before the run, to a file not there yet.
file(CREATE_LINK "progData/GidFt50000.tmp" "${WORK}/g.lnk" SYMBOLIC)
foreach(log_file_own IN ITEMS
        "warningsFile|progData/LunList0.tmp|${temporary}LunList0.tmp${of_prog_data}"
        "ioFailFile|progData/GidFt50000.tmp|${temporary}GidFt50000.tmp${of_prog_data}"
        "timingFile|progData/PfOut.tmp|${temporary}PfOut.tmp${of_prog_data}"
        "nxPortMapFile|./progData//GlobalLUNs.tmp|${temporary}GlobalLUNs.tmp${of_prog_data}"
        "linkEvConfFile|progData/ioResp/Velmora.DataCtr1.Host1.Scsi.IoResp|the output file \"progData/ioResp/Velmora.DataCtr1.Host1.Scsi.IoResp\" of ioRespDir = \"ioResp/\""
        "zoneSetConfFile|progData/ioGen/../ioGen/Velmora.DataCtr2.Host7.IoGen.IoGenTbl|the output file \"progData/ioGen/Velmora.DataCtr2.Host7.IoGen.IoGenTbl\" of ioGenDir = \"ioGen/\""
        "warningsFile|progData/finish/ScsiInitiator.Finish|the summary file \"progData/finish/ScsiInitiator.Finish\" of finishDir = \"finish/\""
        "ioFailFile|g.lnk|${temporary}GidFt50000.tmp${of_prog_data}")
  string(REPLACE "|" ";" log_file_own "${log_file_own}")
  list(GET log_file_own 0 log)
  list(GET log_file_own 1 file)
  list(GET log_file_own 2 own)
  refused("Velmora.${log} = \"${file}\"" "---> ${log} = \"${file}\" names a file the run makes for itself, ${own}${own_tail}")
endforeach()
# The lock file that keeps a second run out of the folder: a log there would
# be removed and made anew, leaving the lock on a file no longer there.
refused("Velmora.warningsFile = \"progData/.Velmora.lock\""
        "---> warningsFile = \"progData/.Velmora.lock\" names a file the run makes for itself, the lock file \"progData/.Velmora.lock\" that keeps other runs out of the folder of progDataDir = \"progData/\"${own_tail}")
refused("Velmora.ioFailFile = \"logs/.Velmora.lock\""
        "---> ioFailFile = \"logs/.Velmora.lock\" names a file the run makes for itself, the lock file \"logs/.Velmora.lock\" that keeps other runs out of the folder of ioFailFile = \"logs/.Velmora.lock\"${own_tail}")
# Folders the run makes for its files, not there yet or left by an earlier run.
set(folder_tail ": a log there would leave the run no folder to write them in, so a log needs a name of its own. Please check the file \"refused.ini\"")
foreach(log_folder IN ITEMS "zoneSetConfFile|progData/ioResp|progData/ioResp/|ioRespDir = \"ioResp/\""
                            "timingFile|progData/./finish|progData/finish/|finishDir = \"finish/\""
                            "ioFailFile|logs|logs/|warningsFile = \"logs/w.txt\"")
  string(REPLACE "|" ";" log_folder "${log_folder}")
  list(GET log_folder 0 log)
  list(GET log_folder 1 file)
  list(GET log_folder 2 folder)
  list(GET log_folder 3 of)
  refused("Velmora.warningsFile = \"logs/w.txt\"\nVelmora.${log} = \"${file}\""
          "---> ${log} = \"${file}\" names a folder the run makes for its files, the folder \"${folder}\" of ${of}${folder_tail}")
endforeach()
file(MAKE_DIRECTORY "${WORK}/earlier/ioGen")
refused("Velmora.progDataDir = \"earlier/\"\nVelmora.nxPortMapFile = \"earlier/ioGen\""
        "---> nxPortMapFile = \"earlier/ioGen\" names a folder the run makes for its files, the folder \"earlier/ioGen/\" of ioGenDir = \"ioGen/\"${folder_tail}")
file(REMOVE_RECURSE "${WORK}/earlier")
# A link made before the run to another log, not there yet.
file(CREATE_LINK "progData/Warnings.txt" "${WORK}/t.lnk" SYMBOLIC)
refused("Velmora.timingFile = \"t.lnk\""
        "---> timingFile = \"t.lnk\" names the file of warningsFile = \"progData/Warnings.txt\": each log needs a file of its own. Please check the file \"refused.ini\"")
file(REMOVE "${WORK}/g.lnk" "${WORK}/t.lnk")

# A FIFO would hold the run at the log's first opening.
execute_process(COMMAND mkfifo w.fifo WORKING_DIRECTORY "${WORK}")
refused("Velmora.warningsFile = \"w.fifo\""
        "---> warningsFile = \"w.fifo\" names a FIFO, not a regular file: the run would stop at its opening until something reads it. A log needs a regular file or a name to be made. Please check the file \"refused.ini\"")
file(REMOVE "${WORK}/w.fifo")

# The root of the file system takes no program-data folder. A negative
# distance stops any run that got past that before a module is made.
foreach(root_dir IN ITEMS "/" "/tmp/../run_")
  refused("Velmora.progDataDir = \"${root_dir}\"\nVelmora.distC1C2 = -1"
          "---> progDataDir = \"${root_dir}\" puts the run's files at the root of the file system, where the run would make a folder for each kind of output. Please give the run a folder of its own \\(\"progData/\", say\\). Please check the file \"omnetpp.ini\"")
  if(EXISTS "/.Velmora.lock")
    message("FAILED: progDataDir = \"${root_dir}\" takes no folder at the root")
    set(failures "${failures}; /.Velmora.lock")
    file(REMOVE "/.Velmora.lock")
  endif()
endforeach()
refused("include" "Error: Error in ini file refused.ini line 2: include names no file")

# Logs in files an earlier run left, named after a back-end board's CpuModel
# (kept, but no file is read) and a LUN: the run takes them as its logs.
set(setting "Velmora.skipScsiIo = true\nVelmora.warningsFile = \"AcpCpu.ini\"\nVelmora.ioFailFile = \"DC1_ORA_DATA.ini\"")
file(WRITE "${WORK}/AcpCpu.ini" "an earlier run's warnings\n")
file(WRITE "${WORK}/DC1_ORA_DATA.ini" "an earlier run's I/O failures\n")
run_with("${setting}")
file(READ "${WORK}/AcpCpu.ini" warnings)
if(NOT rc EQUAL 0 OR NOT warnings MATCHES "^Count +SimTime" OR EXISTS "${WORK}/DC1_ORA_DATA.ini")
  message("FAILED: ${setting} runs with its logs in AcpCpu.ini and DC1_ORA_DATA.ini")
  set(failures "${failures}; ${setting}")
endif()
check_inputs("${setting}")
# One file of each kind that run wrote into the folders of progData, named
# as a log, is refused as the run's own.
file(GLOB_RECURSE written RELATIVE "${WORK}" "${WORK}/progData/*/*")
file(REMOVE_RECURSE "${WORK}/progData" "${WORK}/AcpCpu.ini")
set(kinds "")
foreach(file IN LISTS written)
  string(REGEX REPLACE ".*\\." "" kind "${file}")
  list(FIND kinds "${kind}" seen)
  if(seen EQUAL -1)
    list(APPEND kinds "${kind}")
    string(REGEX REPLACE "([][.*+?()^$|\\])" "\\\\\\1" pattern "${file}")
    refused("Velmora.warningsFile = \"${file}\""
            "---> warningsFile = \"${pattern}\" names a file the run makes for itself, the (output|summary) file \"${pattern}\" of ")
  endif()
endforeach()
list(LENGTH kinds count)
if(count LESS 18)
  message("FAILED: the run wrote ${count} kinds of file (${kinds}), not the 18 or more it writes")
  set(failures "${failures}; ${count} kinds")
endif()

file(REMOVE_RECURSE "${WORK}" "${notes}")
if(failures)
  message(FATAL_ERROR "refused log settings: ${failures}")
endif()
