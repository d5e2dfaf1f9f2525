/*
 * Builds the text that says which E_D_TOV an N_Port uses and where it is set. The value always
 * comes from the port's currEdTov parameter. The place is added only when the cable ends at a
 * switch port whose switch has a confFile and the first row of that file's section [1] can be
 * read. edtov_place puts this text on a new line of a stop message.
 */
#include "fc4/EdTovPlace.h"

#include <cstring>

#include "device/ConfigFileReader.h"
#include "device/SettingCatalogue.h"
#include "fcport/PortCable.h"
#include "sim/cException.h"
#include "sim/cModule.h"
#include "sim/cPar.h"

namespace {

const char* const GIVEN_UP = ": a request not answered within it is given up, and its late answer finds none";

// The switch whose port is at the far end of `port`'s cable; null when the
// cable ends at another kind of port.
cModule* attached_switch(cModule* port)
{
    cModule* far = cable_far_port(port);
    // The switch is recognised by the far port's name alone: any name other than SwPort, or no far
    // port at all, gives null.
    return far && std::strcmp(far->name(), "SwPort") == 0 ? far->parentModule() : nullptr;
}

} // namespace

std::string edtov_setting(const cModule* reader, cModule* port)
{
    const long edTov = port->par("currEdTov").longValue();
    cModule* sw = attached_switch(port);
    if (!sw || !sw->hasPar("confFile"))
        return opp_format("E_D_TOV is %ld ms", edTov);
    const std::string confFile = sw->par("confFile").stringValue();
    ConfigFileReader file(reader, confFile);
    ConfigRow row;
    // If the section cannot be opened or holds no row, the text falls back to the bare value, the
    // same as for a port that is not cabled to a switch.
    if (!file.openSection("[1]", "[2]") || !file.nextRow(row))
        return opp_format("E_D_TOV is %ld ms", edTov);
    // The catalogue's column starts from zero, so it gets +1: column 2 is printed as field 3. The
    // line number is the one of the first row read from section [1].
    return opp_format("E_D_TOV is %ld ms, field %d of line %ld in section [1] of the file \"%s\"", edTov,
                      setting(SettingFile::SWITCH, "[1]", "E_D_TOV").column + 1, row.lineNumber(), confFile.c_str());
}

std::string edtov_place(const cModule* reader, cModule* port)
{
    return "\n" + edtov_setting(reader, port) + GIVEN_UP;
}
