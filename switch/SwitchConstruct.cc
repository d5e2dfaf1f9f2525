/*
 * Runs a switch's control centre. initialize reads the switch's configuration into parameters of
 * the parent switch module, numbers the switch and shares a table of the Domain_IDs taken. The
 * coroutine then builds the port, routing, name-server and statistics state and dispatches every
 * message it receives. Some kinds are handled on arrival, while FSPF packets, link drops,
 * forwarding requests and name-server messages wait in server_. Each waiting message is wrapped in
 * a coat and scheduled after its task's CPU timing, then processed, and a task-end message at the
 * same instant releases the processor. After each call, what fspf_ and ns_ leave in their outboxes
 * is sent by send_output.
 */
#include "switch/SwitchConstruct.h"

#include <memory>

#include "device/CpuTimingFile.h"
#include "device/OutputFile.h"
#include "device/PlatformRegistry.h"
#include "device/RunHorizon.h"
#include "device/SettingCatalogue.h"
#include "device/TaskTiming.h"
#include "device/WarningsLog.h"
#include "messages/MessageOwnership.h"
#include "messages/MsgKinds.h"
#include "messages/MsgSubclass_m.h"
#include "network/RootModule.h"
#include "sim/ObjectAddress.h"
#include "switch/EdTovRoundTrip.h"
#include "switch/SwitchCodes.h"
#include "switch/SwitchGeneralSection.h"
#include "switch/ZoneSetFile.h"

// The interface Define_Module_Interface registers at the bottom: the default item, the parameters
// frmFwdDelta and latSumDelta, and the gate vectors from_swport ('I') and to_swport ('O').
const sDescrItem switchConstructItems[] = {{'M', "default", nullptr, 0},       {'P', "frmFwdDelta", "LDXFT", 0},
                                           {'P', "latSumDelta", "LDXFT", 0},   {'G', "from_swport[]", nullptr, 'I'},
                                           {'G', "to_swport[]", nullptr, 'O'}, {'E', nullptr, nullptr, 0}};

namespace {

constexpr int DUP_DOMAIN_SLOTS = 240;
constexpr long SWITCH_PF_TYPE = 3;
// Added to the Domain_ID to give the switch's domainCtrl parameter: Domain_ID 5 gives 0xFFFC05.
constexpr unsigned long DOMAIN_CONTROLLER_BASE = 0xFFFC00;
// speed_code compares a port's currPortSpeed with these exactly, and any other value stops the
// run.
constexpr double SPEED_1G = 1062500000.0;
constexpr double SPEED_2G = 2125000000.0;

// The run's record of the Domain_IDs taken, shared by every switch through
// the root's `dupDomChkPtr`.
struct DupDomainRecord {
    bool used = false;
    int domain = 0;
};
struct DupDomainTable {
    DupDomainRecord records[DUP_DOMAIN_SLOTS];
};

// Whether an N_Port is cabled to one of the switch's ports: it takes the
// switch's E_D_TOV at its fabric login, and times out its port logins and
// its exchanges with its peers by it.
bool serves_an_n_port(cModule* sw)
{
    for (cModule* port : sw->submodules()) {
        double delay;
        // A port without a link_out gate is skipped. Otherwise the route is followed to the far
        // gate, two levels of parents up from that gate's owner, and the module found there counts
        // as an N_Port when it has an fcpIni parameter.
        cGate* far = port->findGate("link_out") >= 0 ? port->gate("link_out")->route(delay) : nullptr;
        cModule* fc1 = far ? far->ownerModule()->parentModule() : nullptr;
        cModule* nxPort = fc1 ? fc1->parentModule() : nullptr;
        if (nxPort && nxPort->hasPar("fcpIni"))
            return true;
    }
    return false;
}

} // namespace

SwitchConstruct::SwitchConstruct(const char* name, cModule* parent, unsigned stackSize)
    : cSimpleModule(name, parent, stackSize)
{
}

SwitchConstruct::~SwitchConstruct()
{
    // Messages still waiting for the processor, and any port-up held behind a link drop, are owned
    // here and freed with the centre.
    while (!server_.empty())
        discard_message(server_.take_next());
    for (PortLink& link : portLinks_)
        delete link.heldUp;
}

// ---- Initialisation ----------------------------------------------------------------

void SwitchConstruct::initialize()
{
    sw_ = parentModule();
    root_ = find_root(this);
    toSwPort_ = OutputGates(this, "to_swport");
    // The link costs are read at initialisation, once the switch's ports have refused any cost
    // outside their range.
    fspf_.read_link_costs(root_);
    equipId_ = take_a_number(root_, "equipId");
    pfName_ = take_a_number(root_, "iniEqName");
    // swName is set before reg_pfname registers the platform name.
    sw_->addPar("swName").setLongValue(pfName_);
    reg_pfname();
    swPortNum_ = static_cast<int>(sw_->par("swPortNum").longValue());
    // Only a lower bound is checked here. initSwRtCtr reads the count again once maxSwPortNum is
    // known.
    if (swPortNum_ < 1)
        refuse_out_of_range(this, "---> At least one switch port must be installed");
    // This has to come before the read of domainId below, because load_switch_params is what adds
    // that parameter to the switch.
    load_switch_params();

    cPar& realDomNum = root_->par("realDomNum");
    realDomNum_ = &realDomNum;
    realDomNum.setLongValue(realDomNum.longValue() + 1);
    // realDomNum counts the switches as they initialise, and swIndex_ is this switch's 0-based
    // turn: the third switch to initialise sees 3 and takes index 2.
    swIndex_ = static_cast<int>(realDomNum.longValue()) - 1;
    // Only the first switch creates the shared Domain_ID table, kept for the whole run, and
    // publishes its address as dupDomChkPtr for check_duplicate_domain to read. It also gives the
    // one progDataDir warning.
    if (realDomNum.longValue() == 1) {
        DupDomainTable* table = simulation.keepForRun(std::make_unique<DupDomainTable>());
        root_->addPar("dupDomChkPtr").setLongValue(object_address(table));
        warn_of_prog_data_dir_without_slash();
    }
    domainId_ = static_cast<std::uint32_t>(sw_->par("domainId").longValue());
    sw_->addPar("domainCtrl").setLongValue(static_cast<long>(DOMAIN_CONTROLLER_BASE + domainId_));
    sw_->addPar("pfType").setLongValue(SWITCH_PF_TYPE);

    stats_.create_files(root_, sw_, swPortNum_, domainId_);
}

// Output paths are progDataDir with the rest added unseparated, so without
// a trailing '/' the run's folders land beside the intended one.
void SwitchConstruct::warn_of_prog_data_dir_without_slash()
{
    const std::string dir = root_->par("progDataDir").stringValue();
    // An empty directory or one ending in '/' gives no warning.
    if (dir.empty() || dir.back() == '/')
        return;
    user_warning(this, "progDataDir \"" + dir +
                           "\" does not end with '/': the run's folders and files are named by "
                           "adding to it, as \"" +
                           dir + root_->par("ioGenDir").stringValue() +
                           "\", and lie beside a folder of its name, not in it. Please check the file \"omnetpp.ini\"");
}

void SwitchConstruct::reg_pfname()
{
    register_platform_name(this, root_, equipId_, pfName_, PfNameText::INVALID_SWITCH_NAME);
}

// Section "[1]": Domain_ID, R_A_TOV, E_D_TOV (ms) and the CPU model.
void SwitchConstruct::load_switch_params()
{
    confFile_ = sw_->par("confFile").stringValue();
    const SwitchGeneralRow row = read_switch_general_row(this, confFile_);
    // These go onto the switch module as parameters. The line and text of E_D_TOV are kept so that
    // checks in start_coroutine can point at the configuration field.
    sw_->addPar("domainId").setLongValue(row.domainId);
    sw_->addPar("raTov").setLongValue(row.raTov);
    sw_->addPar("edTov").setLongValue(row.edTov);
    edTovLine_ = row.line;
    edTovText_ = row.edTovText;
    note_login_timeout(row);
    sw_->addPar("cpuModel").setStringValue(row.cpuModel.c_str());
    // The three task names are the parameters that start_coroutine later reads as TaskTiming
    // addresses.
    extract_cpu_timing(this, row.cpuModel, {"FRM_FWD", "NS_ZONE", "RT_BULD"}, "Switch");
}

// A login's time-out is never cancelled, nor is a pair's recovery timer
// (E_D_TOV and a second): the run lasts at least until the first, E_D_TOV
// after the login.
void SwitchConstruct::note_login_timeout(const SwitchGeneralRow& row)
{
    cModule* sw = sw_;
    // E_D_TOV is in ms and is converted to seconds, so 2000 becomes 2.0. The condition is a lambda
    // holding the switch module, so serves_an_n_port is not evaluated now but whenever the horizon
    // calls it.
    RunHorizon::of_run().note_moment(
        this, static_cast<double>(row.edTov) / 1000,
        opp_format("---> Line %ld, field 3 \"%s\" (E_D_TOV in ms, by which the N_Ports of the switch time out their "
                   "logins),",
                   row.line, row.edTovText.c_str()),
        " Please check section [1] of the file \"" + confFile_ + "\"", RunHorizon::Writers::STOP,
        [sw] { return serves_an_n_port(sw); });
}

// ---- Start of the coroutine ----------------------------------------------------------

void SwitchConstruct::activity()
{
    // The state must be built before the first receive. Each received message is then dispatched
    // in turn, and the loop never ends.
    start_coroutine();
    for (;;)
        dispatch(receive());
}

void SwitchConstruct::start_coroutine()
{
    // Every switch has read its E_D_TOV by now.
    refuse_edtov_within_round_trip(this, sw_, confFile_, edTovLine_, edTovText_);
    // swIndex_ == 0 marks the first switch to initialise. The zone set must be read before the
    // login round-trip check, which uses it.
    ZoneSetFile(this, root_, swIndex_ == 0).read_into(ns_.zone_set());
    refuse_edtov_within_login_round_trip(this, sw_, ns_.zone_set(), confFile_, edTovLine_, edTovText_);
    // The order matters. initConst sets maxDomNum_ and maxSwPortNum_, which size the database in
    // initSwRtCtr and the protocol in fspf_.start. fspf_.start needs the port table from
    // initSwPortStat, and the own record needs the records made by initSwRtCtr.
    initConst();
    initSwRtCtr();
    initSwPortStat();
    fspf_.start(domainId_, maxSwPortNum_, root_);
    initRtTable();
    initFrmFwdTbl();
    ns_.initNsDb(root_, domainId_);
    routes_.create_own_record(domainId_);
    server_.set_busy(false);
    frmFwdDelta_ = &par("frmFwdDelta");
    latSumDelta_ = &par("latSumDelta");
    stats_.write_switch_stat();
    stats_.write_swctr_upd();
    // asicUtilDelta gathers the processor's busy time, which end_of_task adds to it at each task
    // end.
    asicUtilDelta_ = &addPar("asicUtilDelta");
    asicUtilDelta_->setDoubleValue(0);
    busyStart_ = simTime();
    stats_.create_cpu_util();
    stats_.write_cpu_util();
    cpuClock_ = par("cpuClock").doubleValue();
    memClock_ = par("memClock").doubleValue();
    // These parameters hold object addresses, turned back into the task timings that proc_msg_que
    // charges.
    frmFwdTask_ = object_at<TaskTiming>(par("FRM_FWD").longValue());
    nsZoneTask_ = object_at<TaskTiming>(par("NS_ZONE").longValue());
    rtBuldTask_ = object_at<TaskTiming>(par("RT_BULD").longValue());
}

void SwitchConstruct::initConst()
{
    const long maxDomNum = root_long_setting(this, root_, "maxDomNum");
    if (maxDomNum < 1 || maxDomNum > MAX_DOMAIN_ID)
        refuse_root_worded(this, root_, "maxDomNum",
                           "---> maxDomNum must be within [1,239]. Please check the file \"omnetpp.ini\"");
    maxDomNum_ = static_cast<int>(maxDomNum);
    // By now every switch has counted itself in realDomNum, so it holds the total. Five switches
    // with maxDomNum 4 stop the run here.
    if (root_->par("realDomNum").longValue() > maxDomNum_)
        refuse_out_of_range_at(
            this,
            opp_format("The network has %ld switches; maxDomNum is set as %s", root_->par("realDomNum").longValue(),
                       root_setting_place(root_, "maxDomNum").c_str()),
            "---> Maximum %d Domains can be installed. Please consider a larger value for \"maxDomNum\" in the file "
            "\"omnetpp.ini\"",
            maxDomNum_);
    const long maxSwPortNum = root_long_setting(this, root_, "maxSwPortNum");
    if (maxSwPortNum < 1 || maxSwPortNum > 255)
        refuse_root_worded(
            this, root_, "maxSwPortNum",
            "---> maxSwPortNum for each switch must be within [1,255]. Please check the file \"omnetpp.ini\"");
    maxSwPortNum_ = static_cast<int>(maxSwPortNum);
}

void SwitchConstruct::initSwRtCtr()
{
    EV << "Initializing Switch Routing Centre ... ";
    if (domainId_ < MIN_DOMAIN_ID || domainId_ > MAX_DOMAIN_ID)
        refuse_out_of_range(this, "---> Invalid Domain_ID[%u]. Must within [%d,%d]", domainId_, MIN_DOMAIN_ID,
                            MAX_DOMAIN_ID);
    // The range check comes first, so that only a valid Domain_ID is checked against the shared
    // table and recorded in it.
    check_duplicate_domain();
    swPortNum_ = static_cast<int>(sw_->par("swPortNum").longValue());
    // This second read bounds the count from above, by 255 and by maxSwPortNum_.
    if (swPortNum_ < 1 || swPortNum_ > 255)
        refuse_out_of_range(this, "---> Invalid Switch Port Number[%d]. Must within [1,255]", swPortNum_);
    if (swPortNum_ > maxSwPortNum_)
        refuse_out_of_range(
            this,
            "---> Maximum %d Switch Ports can be installed. Please consider a larger value for \"maxSwPortNum\" in "
            "the file \"omnetpp.ini\"",
            maxSwPortNum_);
    // The database has maxDomNum_ records, each with room for maxSwPortNum_ link descriptors.
    routes_.reset_records(maxDomNum_, maxSwPortNum_);
    EV << "Done.\n";
}

void SwitchConstruct::check_duplicate_domain()
{
    auto* table = object_at<DupDomainTable>(root_->par("dupDomChkPtr").longValue());
    // A Domain_ID another switch has already recorded stops the run. Otherwise the ID takes the
    // first free slot of the shared table.
    for (const DupDomainRecord& r : table->records)
        if (r.used && r.domain == static_cast<int>(domainId_))
            error("---> Found duplicate Domain_ID: %u", domainId_);
    for (DupDomainRecord& r : table->records)
        if (!r.used) {
            r = {true, static_cast<int>(domainId_)};
            return;
        }
}

void SwitchConstruct::initSwPortStat()
{
    EV << "Initializing Switch Port State Table ... ";
    ports_.create(sw_, swPortNum_);
    // One PortLink per port. Each holds its held port-up, its count of waiting drops and a name
    // built from the port module's path.
    portLinks_ = std::vector<PortLink>(static_cast<size_t>(swPortNum_));
    for (int i = 0; i < swPortNum_; ++i) {
        PortLink& link = portLinks_[static_cast<size_t>(i)];
        link.what = "the link of " + std::string(ports_.module(i)->fullPath());
        link.epoch.set_what(link.what.c_str());
    }
    EV << "Done.\n";
}

void SwitchConstruct::initRtTable()
{
    EV << "Initializing Switch Routing Table ... ";
    routes_.reset(maxDomNum_);
    EV << "Done.\n";
}

// ---- Main loop and processor queue ----------------------------------------------------

void SwitchConstruct::dispatch(cMessage* msg)
{
    EV << fullPath() << " --> " << msg->name() << "\n";
    switch (msg->kind()) {
    case NEXT_MSG: end_of_task(msg); break;
    case FC_FRAME_PAYLOAD: fwd_frm_pay(msg); break;
    case FC_FRAME_TAIL: fwd_frm_tail(msg); break;
    case ACK_FRM_FWD: proc_fwd_ack(msg); break;
    case COM_FRM_FWD: proc_fwd_com(msg); break;
    case DEV_DOWN:
        // The drop is noted on arrival, before it waits for the processor. That lets
        // port_up_or_hold hold back an up on the same port until the drop has been processed.
        note_link_drop(arrival_port(msg));
        server_.submit(msg);
        break;
    case REQ_FRM_FWD:
    case swils::FSPF_PACKET:
    case GOT_RFF_ID:
    case GOT_GFF_ID:
    case GOT_GID_FT:
    case GOT_SW_RSCN:
    case RECV_PID_LIST:
        // A waiting message keeps its arrival gate, whose index is its port.
        server_.submit(msg);
        break;
    case ISSUE_HELLO:
        // Hellos are sent at once, not queued for the processor. issue_hello only reads the
        // message, so it is freed here.
        fspf_.issue_hello(*msg);
        send_output(fspf_.output());
        delete msg;
        break;
    case E_PORT_UP:
    case F_PORT_UP: port_up_or_hold(msg, arrival_port(msg)); break;
    case MSG_COAT: run_coat(msg); break;
    case NEXT_STAT:
        stats_.write_switch_stat();
        delete msg;
        break;
    case SWCTR_UPD:
        stats_.write_swctr_upd();
        delete msg;
        break;
    case NEXT_CPU_UTIL:
        stats_.write_cpu_util();
        delete msg;
        break;
    default: error("---> No idea know how to handle message: %s", msg->name());
    }
}

const TaskTiming* SwitchConstruct::task_of(const cMessage* msg) const
{
    switch (msg->kind()) {
    case REQ_FRM_FWD: return frmFwdTask_;
    case swils::FSPF_PACKET:
    // An FSPF packet and a link drop both cost a route-building task, since either may change the
    // link-state database.
    case DEV_DOWN: return rtBuldTask_;
    case GOT_RFF_ID:
    case GOT_GFF_ID:
    case GOT_GID_FT:
    case GOT_SW_RSCN:
    case RECV_PID_LIST: return nsZoneTask_;
    default: error("---> proc_msg_que : REQ_PROC_QUE doesn't know how to handle message %s", msg->name());
    }
}

void SwitchConstruct::proc_msg_que()
{
    if (server_.empty())
        error("---> proc_msg_que : REQ_PROC_QUE should't be empty");
    // busyStart_ marks the start of this task, from which end_of_task measures the busy time.
    busyStart_ = simTime();
    cMessage* msg = server_.take_next();
    running_ = msg;
    cMessage* coat = taskCoat_.next();
    const TaskTiming* task = task_of(msg);
    // The message rides in a coat for the task's CPU time. running_ points to it meanwhile and is
    // cleared when the coat arrives in run_coat.
    coat->encapsulate(msg);
    scheduleAt(simTime() + load_timing(task, cpuClock_, memClock_), coat);
}

void SwitchConstruct::run_coat(cMessage* coat)
{
    if (!coat->encapsulatedMsg())
        error("---> MSG_COAT expected encapsulated message");
    cMessage* msg = coat->decapsulate();
    running_ = nullptr;
    taskCoat_.done(coat);
    // The coat is recycled before the message is processed. The task end is then scheduled at the
    // same instant, so the processor is released only after processing.
    msg_proc_ctr(msg, gate(msg->arrivalGateId())->index());
    release_resources();
}

void SwitchConstruct::msg_proc_ctr(cMessage* msg, int port)
{
    switch (msg->kind()) {
    case REQ_FRM_FWD: proc_fwd_req(msg); return;
    case swils::FSPF_PACKET: proc_fspf_packet(static_cast<FspfPacket*>(msg), port); return;
    case DEV_DOWN:
        // The link goes down before any port-up held behind it is taken, and that up goes ahead
        // only once no drop on the port is left waiting.
        proc_link_down(port);
        delete msg;
        take_held_port_up(port);
        return;
    case GOT_RFF_ID: {
        auto* packet = dynamic_cast<FcGsPacket*>(msg->encapsulatedMsg());
        if (!packet)
            error("---> msg_proc_ctr : GOT_RFF_ID should encapsulate FcGsPacket");
        // Each packet is taken out of its carrier before the name server gets it. Here the carrier
        // is freed, while GOT_GFF_ID below hands the carrier itself to proc_gff_id and does not
        // free it.
        msg->decapsulate();
        ns_.proc_rff_id(packet, port);
        send_output(ns_.output());
        delete msg;
        return;
    }
    case GOT_GFF_ID: {
        auto* packet = dynamic_cast<FcGsPacket*>(msg->encapsulatedMsg());
        if (!packet)
            error("---> msg_proc_ctr : GOT_GFF_ID should encapsulate FcGsPacket");
        msg->decapsulate();
        ns_.proc_gff_id(packet, msg, port);
        send_output(ns_.output());
        return;
    }
    case GOT_GID_FT:
        ns_.proc_gid_ft(msg, port);
        send_output(ns_.output());
        return;
    case GOT_SW_RSCN: {
        auto* packet = dynamic_cast<SwIlsPacket*>(msg->encapsulatedMsg());
        if (!packet)
            error("---> msg_proc_ctr : GOT_SW_RSCN should encapsulate SwIlsPacket");
        msg->decapsulate();
        ns_.proc_sw_rscn(packet, port);
        send_output(ns_.output());
        delete msg;
        return;
    }
    case RECV_PID_LIST: {
        auto* packet = dynamic_cast<FcGsPacket*>(msg->encapsulatedMsg());
        if (!packet)
            error("---> msg_proc_ctr : RECV_PID_LIST should encapsulate FcGsPacket");
        msg->decapsulate();
        ns_.recv_pid_list(packet, port);
        send_output(ns_.output());
        delete msg;
        return;
    }
    default: error("---> msg_proc_ctr : Switch Ctrl Centre doesn't know how to handle message %s", msg->name());
    }
}

void SwitchConstruct::release_resources()
{
    scheduleAt(simTime(), taskEnd_.next());
}

void SwitchConstruct::end_of_task(cMessage* msg)
{
    // Busy from 1.0 s to 1.3 s adds 0.3 to asicUtilDelta. busyStart_ then restarts, and the
    // processor is released for the next queued message.
    asicUtilDelta_->setDoubleValue(asicUtilDelta_->doubleValue() + (simTime() - busyStart_));
    busyStart_ = simTime();
    taskEnd_.done(msg);
    server_.release();
}

// ---- Ports coming up --------------------------------------------------------------------

int SwitchConstruct::speed_code(int port, const char* illegalText) const
{
    // The speed must equal one of the two rates exactly: 1062500000.0 gives the 1G code. error()
    // ends the run, so nothing is returned for any other value.
    const double speed = ports_.module(port)->par("currPortSpeed").doubleValue();
    if (speed == SPEED_1G)
        return SwitchPortTable::SPEED_CODE_1G;
    if (speed == SPEED_2G)
        return SwitchPortTable::SPEED_CODE_2G;
    error("%s", illegalText);
}

void SwitchConstruct::port_up_or_hold(cMessage* msg, int port)
{
    PortLink& link = portLinks_[static_cast<size_t>(port)];
    if (link.downsWaiting == 0) {
        take_port_up(msg, port);
        return;
    }
    delete link.heldUp;
    link.heldUp = msg;
}

void SwitchConstruct::take_held_port_up(int port)
{
    PortLink& link = portLinks_[static_cast<size_t>(port)];
    if (--link.downsWaiting > 0 || !link.heldUp)
        return;
    cMessage* up = link.heldUp;
    link.heldUp = nullptr;
    take_port_up(up, port);
}

void SwitchConstruct::take_port_up(cMessage* msg, int port)
{
    if (msg->kind() == E_PORT_UP)
        e_port_up(msg, port);
    else
        f_port_up(msg, port);
}

void SwitchConstruct::e_port_up(cMessage* msg, int port)
{
    delete msg;
    SwitchPortTable::Entry& p = ports_[port];
    // A repeated E_PORT_UP leaves the handshake as it is. A new one sets the state and speed
    // before fspf_ starts the handshake, and the Hello it schedules leaves through the outbox.
    if (p.state == SwitchPortTable::E_PORT_STATE) {
        EV << "Port[" << port << "] already up !\n";
        return;
    }
    EV << "A new ISL found on swPort[" << port << "].\n";
    p.state = SwitchPortTable::E_PORT_STATE;
    p.speedCode = speed_code(port, "---> E_PORT_UP found illegal portSpeed");
    fspf_.e_port_up(port);
    send_output(fspf_.output());
}

void SwitchConstruct::f_port_up(cMessage* msg, int port)
{
    SwitchPortTable::Entry& p = ports_[port];
    if (p.state == SwitchPortTable::F_PORT_STATE) {
        EV << "Port[" << port << "] already up !\n";
        delete msg;
        return;
    }
    EV << "A new Node Port found attached to swPort[" << port << "].\n";
    p.state = SwitchPortTable::F_PORT_STATE;
    p.speedCode = speed_code(port, "---> F_PORT_UP found illegal portSpeed");
    // The port ID is read before the message is freed, and the name server then gets the N_Port.
    const auto portId = static_cast<std::uint32_t>(msg->par("portId").longValue());
    delete msg;
    ns_.add_n_port(portId);
}

// ---- Link-state protocol and routing --------------------------------------------------------

void SwitchConstruct::proc_fspf_packet(FspfPacket* packet, int port)
{
    // Held so that a packet whose record file ends the run is freed too.
    HeldMessage<FspfPacket> held(packet);
    const bool changed = fspf_.proc_fspf_packet(*packet, port);
    send_output(fspf_.output());
    // The routes are rebuilt only when the protocol reports that the database changed, after its
    // packets have gone out.
    if (changed)
        build_routing_table();
}

// The engine rebuilds the shortest paths from the link-state database; the
// registered ports of a lost domain are dropped and announced, and a newly
// reachable domain makes the switch ask its neighbours for their port lists.
void SwitchConstruct::build_routing_table()
{
    const RoutingEngine::Change change = routes_.rebuild(domainId_);
    for (std::uint32_t domain : change.lost)
        ns_.drop_domain(domain);
    if (change.gained)
        ns_.ask_port_lists();
    send_output(ns_.output());
}

// ---- Helpers ------------------------------------------------------------------------------

void SwitchConstruct::to_port(cMessage* msg, int port)
{
    toSwPort_.send(msg, port);
}

void SwitchConstruct::send_output(SwitchOutbox& outbox)
{
    for (const SwitchOutbox::Entry& e : outbox.take()) {
        // A TO_SELF entry comes back to this module after its delay, and every other entry leaves
        // through the to_swport gate of its port.
        if (e.port == SwitchOutbox::TO_SELF)
            scheduleAt(simTime() + e.delay, e.msg);
        else
            to_port(e.msg, e.port);
    }
}

void SwitchConstruct::delete_message(cMessage* msg)
{
    const int kind = msg->kind();
    cMessage* inner = msg->encapsulatedMsg();
    // The inner kind is read before the discard, since the message and what it holds may be freed.
    // The warnings are given only when discard_message reports freeing.
    const bool headInside = inner && inner->kind() == FC_FRAME_HEAD;
    const bool freed = discard_message(msg);
    if (freed && (headInside || kind == FC_FRAME_HEAD))
        warnings(LogKind::WARNING, "FC_FRAME_HEAD Context Pointer was deleted!");
    else if (freed && kind == FC_SEQ_PAYLOAD)
        warnings(LogKind::WARNING, "FC_SEQ_PAYLOAD Context Pointer was deleted!");
}

void SwitchConstruct::warnings(LogKind kind, const char* text)
{
    ::warnings(this, kind, text, OpenFailText::QUOTED);
}

// ---- End of run ---------------------------------------------------------------------------

void SwitchConstruct::finish()
{
    // Statistics are completed first. The trunk queue is then cleared and the run's temporary
    // files removed.
    stats_.finish();
    trunkQue_.clear();
    remove_temporary_files(root_);
}

// An abandoned run, too, leaves no temporary files for the next one; it
// writes none of the statistics that finish() completes.
void SwitchConstruct::abandonRun()
{
    remove_temporary_files(root_);
}

Define_Module_Interface(SwitchConstruct, switchConstructItems);
// The module is registered with SWITCH_CONSTRUCT_STACK as the stack of its activity coroutine.
Define_Module(SwitchConstruct, SWITCH_CONSTRUCT_STACK);
