# A session that sets its own exit code ends with it, a partial run's own
# included: a few steps, the screenshot, then 0 for the session.
source [file join [file dirname [info script]] session.tcl]

vm_do step
vm_do step
check {[lindex [vm_status] 1] == 2 && [lindex [vm_status] 4] eq "ready"} "the run stands still part way"
update
exec import -window root $env(VELMORA_SHOT)
vm_script_status 0
puts "smoke: done at event [lindex [vm_status] 1]"
