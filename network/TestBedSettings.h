#pragma once

class cModule;

// Settings of "omnetpp.ini" that the test bed's build uses before any module
// that reads them exists, checked against the setting catalogue before the
// build begins, so that a value out of range is refused naming the setting
// rather than ending the build somewhere inside it.

// The counts that size each device of the test bed's sites (the catalogue's
// settings of the device's type: `nxPortNum`, `swPortNum`, `chipNxPortNum`,
// `chipNum` and the other counts of a storage device), and a storage
// device's ports, `chipNxPortNum` × `chipNum`, which may not pass the most
// ports a device may have (the maximum of `chipNxPortNum`). A value out of
// range stops the run with "---> Invalid \"<setting>\" <value> in line <n>.
// Must be within <range>. Please check the file \"<ini file>\"", raised by
// `bed`; a value below 1 is left to the build, which refuses it in its own
// words, as it does a value that is no number.
void refuse_device_counts_out_of_range(cModule* bed);

// `light_speed`, which the delays of the cables between the sites divide by:
// outside its range the run stops with the transmitters' own message, before
// a cable is made.
void refuse_light_speed_out_of_range(cModule* bed);
