#pragma once

// What the FC-4 controller of a port does with a message while its device is
// down. Most kinds cannot arrive then without a fault elsewhere and stop the
// run; the SCSI primitives from above can, since the SCSI layer does not
// know yet, and are dropped with a warning.
//
// The drop table is the one rule for late work in another form: while the
// device is down no link holds, so a primitive from above was made for one
// that has ended, and gets one row. A kind in neither table passes while the
// device is down and the controller serves it as ever (PORT_UP, PORT_DOWN,
// the grant, a sequence held for the link reset, ...). A new message kind
// that the controller takes goes into `refusals` in DeviceDownKinds.cc when
// it cannot come while the device is down, into `drops` when it comes from
// above, made before the SCSI layer heard of the loss, and into neither when
// it is served while down; FailureTest covers each table.

// The text that stops the run when a message of `kind` arrives while the
// device is down, or null when the kind is not refused. The text may name the
// message with one %s.
const char* refusal_while_down(int kind);

// The warning (its text after "WARNING: ") with which a message of `kind` is
// dropped while the device is down, or null when the kind is not dropped.
const char* drop_warning_while_down(int kind);
