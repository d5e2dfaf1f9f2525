/*
 * Plays a device's processor for FC-4 tests: each REQ_CPU_PROC is logged and queued, and grants
 * (ACK_PROC_REQ) go out one at a time in queue order, the next only after a COMP_CPU_PROC clears
 * the busy flag. Every other message is copied into the `upper` log and handed to the `onUpper`
 * hook. `answerAsLunControllers` installs a hook that answers SCSI commands, keeping per-command
 * state in a LunSide shared by the hook's copies and looked up again by ioId when the FC-4 side
 * asks for completion.
 */
#include "tests/shared/TestProcessor.h"

#include <fstream>
#include <map>
#include <memory>

#include "device/FileNameString.h"
#include "fc4/SequenceEnvelope.h"
#include "messages/MsgKinds.h"
#include "messages/MsgSubclass_m.h"
#include "network/RootModule.h"
#include "sim/ObjectAddress.h"

TestProcessor::TestProcessor(const char* name, cModule* parent, int fc4Count, const TaskTiming* fc4Send,
                             const TaskTiming* fc4Recv, const TaskTiming* fcpSend, const TaskTiming* fcpRecv,
                             double clock)
    : cSimpleModule(name, parent, 65536)
{
    // The task timings go in as object addresses in long parameters, so the TaskTiming objects
    // must live as long as the module reads them.
    addPar("cpuClock").setDoubleValue(clock);
    addPar("memClock").setDoubleValue(clock);
    addPar("FC4_IU_SEND").setLongValue(object_address(fc4Send));
    addPar("FC4_IU_RECV").setLongValue(object_address(fc4Recv));
    addPar("FCP_IU_SEND").setLongValue(object_address(fcpSend));
    addPar("FCP_IU_RECV").setLongValue(object_address(fcpRecv));
    addGate("driver_in", 'I', true);
    addGate("driver_out", 'O', true);
    // The arrival gate's index is what `activity` uses to tell which Fc4 a message came from.
    setGateSize("driver_in", fc4Count);
    setGateSize("driver_out", fc4Count);
}

TestProcessor::~TestProcessor()
{
    // The log owns the copies made in `activity`.
    for (Upper& u : upper)
        delete u.msg;
}

void TestProcessor::sendDown(cMessage* msg, int fc4, double delay)
{
    sendDelayed(msg, delay, "driver_out", fc4);
}

void TestProcessor::grantNext()
{
    if (busy_ || waiting_.empty())
        return;
    // The queue entry is copied out before the pop.
    auto [fc4, anx] = waiting_.front();
    waiting_.pop_front();
    busy_ = true;
    auto* ack = new cMessage("ACK_PROC_REQ", ACK_PROC_REQ, 0);
    ack->addPar("fc4Anx").setBoolValue(anx);
    handshakes.push_back({simTime(), fc4, ACK_PROC_REQ, anx});
    // With the default `slowFrom` of 1e30 no grant is delayed.
    sendDown(ack, fc4, simTime() >= slowFrom ? slowBy : 0);
}

void TestProcessor::activity()
{
    for (;;) {
        cMessage* msg = receive();
        const int fc4 = msg->arrivalGate()->index();
        switch (msg->kind()) {
        case REQ_CPU_PROC: {
            const bool anx = msg->par("fc4Anx").boolValue();
            handshakes.push_back({simTime(), fc4, REQ_CPU_PROC, anx});
            // The post-increment compares the count before this request: with `phantomAnnexBefore`
            // 0 the phantom entry (Fc4[0], annex) is queued ahead of Fc4[0]'s first request and is
            // granted although nobody asked for it.
            if (fc4 == 0 && requests_++ == phantomAnnexBefore)
                waiting_.emplace_back(0, true);
            waiting_.emplace_back(fc4, anx);
            grantNext();
            break;
        }
        case COMP_CPU_PROC:
            handshakes.push_back({simTime(), fc4, COMP_CPU_PROC, false});
            // Clears the busy flag whichever layer completes; `grantsBalanced` is what checks that
            // it was the layer holding the grant.
            busy_ = false;
            grantNext();
            break;
        default:
            // A copy is logged because `msg` is deleted below; the hook still gets the original.
            upper.push_back({simTime(), fc4, msg->dup()});
            if (onUpper)
                onUpper(*this, msg, fc4);
            break;
        }
        delete msg;
    }
}

std::vector<const TestProcessor::Upper*> TestProcessor::upperOfKind(int kind) const
{
    std::vector<const Upper*> found;
    for (const Upper& u : upper)
        if (u.msg->kind() == kind)
            found.push_back(&u);
    return found;
}

int TestProcessor::count(int kind) const
{
    int n = 0;
    for (const Handshake& h : handshakes)
        n += h.kind == kind;
    return n;
}

bool TestProcessor::grantsBalanced() const
{
    // -1 means no grant is open: a second grant while one is open, or a completion from another
    // layer or with none open, makes the log unbalanced.
    int open = -1;
    for (const Handshake& h : handshakes) {
        if (h.kind == ACK_PROC_REQ) {
            if (open >= 0)
                return false;
            open = h.fc4;
        } else if (h.kind == COMP_CPU_PROC) {
            if (open != h.fc4)
                return false;
            open = -1;
        }
    }
    return open < 0;
}

namespace {

// The answer files and the names of one board's LUN side.
struct LunSide {
    struct Io {
        int fcpIndex;
        unsigned long lun;
        bool hasLunList = false, hasLunWwn = false;
        long lunListPtr = 0, lunWwnPtr = 0;
        unsigned long blkLen = 0, blkNum = 0;
        double delay = 0;
    };
    std::map<unsigned long, Io> ios;
    std::vector<long> names;
    bool hasTarget = false;
    TestProcessor::LunTarget target;

    ~LunSide()
    {
        // The names this side created are freed when the last hook copy holding the shared LunSide
        // goes, as when `onUpper` is replaced or the processor is destroyed.
        for (long name : names)
            free_file_name_string(name);
    }
    long answer_file(cModule* mod, const char* counter, const char* prefix, const std::string& text)
    {
        // The answer file is written at once under the path taken from the root, and its name
        // string is kept for freeing later.
        const std::string path = take_temp_file_name(find_root(mod), counter, prefix);
        std::ofstream(path) << text;
        names.push_back(new_file_name_string(path));
        return names.back();
    }
};

} // namespace

void TestProcessor::answerAsLunControllers(const LunTarget* target)
{
    // Shared so that every copy of the std::function sees the same commands and answer files.
    auto side = std::make_shared<LunSide>();
    if (target) {
        side->hasTarget = true;
        side->target = *target;
    }
    onUpper = [side](TestProcessor& self, cMessage* msg, int fc4) {
        auto complete = [&](unsigned long ioId) {
            // An ioId never stored gets a new zero entry here and is answered with FCP index 0 and
            // LUN 0.
            const LunSide::Io io = side->ios[ioId];
            auto* comp = new SendCmdComp("SEND_CMD_COMP", SEND_CMD_COMP);
            comp->setLength(0);
            comp->setFc4Index(fc4);
            comp->setFcpIndex(io.fcpIndex);
            comp->setLun(io.lun);
            comp->setIoId(static_cast<std::uint32_t>(ioId));
            // Each response carries its own copy of the names, as a LUN
            // controller's does.
            comp->setHasLunListPtr(io.hasLunList);
            // Fresh copies of the names, so freeing a response's names never frees the ones this
            // side still holds.
            comp->setLunListPtr(io.lunListPtr ? new_file_name_string(peek_file_name_string(io.lunListPtr)) : 0);
            comp->setHasLunWwnPtr(io.hasLunWwn);
            comp->setLunWwnPtr(io.lunWwnPtr ? new_file_name_string(peek_file_name_string(io.lunWwnPtr)) : 0);
            comp->setLunBlkLen(io.blkLen);
            comp->setLunBlkNum(io.blkNum);
            self.sendDown(comp, fc4, io.delay);
        };
        switch (msg->kind()) {
        case SCSI_CMD_RECVD: {
            auto* cmd = static_cast<ScsiCmdRecvd*>(msg);
            auto* cdb = object_at<ScsiCdb>(cmd->getCdbPtr());
            const unsigned char code = cdb->getCmdCode();
            self.commands.push_back(
                {self.simTime(), code, cmd->getIoId(), cmd->getLun(), cdb->getBlkAddr(), cdb->getDataLen()});
            const LunTarget& t = side->target;
            // A dropped command is still logged in `commands` but stores no state and sends
            // nothing.
            if (side->hasTarget && t.drop && t.drop(*cdb, cmd->getIoId())) {
                ++self.dropped;
                break;
            }
            LunSide::Io io{cmd->getFcpIndex(), cmd->getLun()};
            io.delay = side->hasTarget && t.delay ? t.delay(*cdb, cmd->getIoId()) : 0;
            // 12 bytes for an ordinary answer; REPORT LUNS gives 8 per LUN plus 8, so 3 LUNs give
            // 32, and MODE SENSE gives 8.
            long answerLength = 12;
            if (side->hasTarget && code == SCSI_RPTLUNS) {
                std::string list;
                for (unsigned long lun : t.luns)
                    list += (list.empty() ? "" : "\n") + std::to_string(lun);
                io.hasLunList = true;
                io.lunListPtr = side->answer_file(&self, "lunListFileId", "LunList", list);
                answerLength = 8 * static_cast<long>(t.luns.size()) + 8;
            } else if (side->hasTarget && code == SCSI_INQUIRY) {
                auto wwn = t.wwns.find(cmd->getLun());
                io.hasLunWwn = true;
                io.lunWwnPtr = side->answer_file(&self, "lunWwnFileId", "LunWwn",
                                                 wwn == t.wwns.end() ? std::string() : wwn->second);
            } else if (side->hasTarget && code == SCSI_MODSNS) {
                // LUN 0 reports a size of zero.
                io.blkLen = cmd->getLun() == 0 ? 0 : t.blkSize;
                io.blkNum = cmd->getLun() == 0 ? 0 : t.blkNum;
                answerLength = 8;
            }
            // Stored before any answer is sent, so the later REQ_CMD_COMP or DATA_OUT_RECVD can
            // find it.
            side->ios[cmd->getIoId()] = io;
            if (code == SCSI_WRITE) {
                auto* rdo = new RecvDataOut("RECV_DATA_OUT", RECV_DATA_OUT);
                rdo->setLength(0);
                rdo->setFc4Index(fc4);
                rdo->setFcpIndex(cmd->getFcpIndex());
                rdo->setLun(cmd->getLun());
                rdo->setIoId(cmd->getIoId());
                // The write's whole length is asked for in one burst, with no delay; the stored
                // delay then applies to its SEND_CMD_COMP.
                rdo->setBurstLen(cdb->getDataLen());
                self.sendDown(rdo, fc4);
            } else {
                auto* data = new SendDataIn("SEND_DATA_IN", SEND_DATA_IN);
                const bool read = code == SCSI_READ;
                data->setLength(read ? static_cast<long>(cdb->getDataLen()) : answerLength);
                data->setReqSize(read ? cdb->getDataLen() : 0);
                data->setFc4Index(fc4);
                data->setFcpIndex(cmd->getFcpIndex());
                data->setLun(cmd->getLun());
                data->setIoId(cmd->getIoId());
                self.sendDown(data, fc4, io.delay);
                // The delay has already been spent on the data, so the completion that follows
                // goes out at once.
                side->ios[cmd->getIoId()].delay = 0;
            }
            break;
        }
        // REQ_CMD_COMP carries the ioId as a long parameter, not a message field.
        case REQ_CMD_COMP: complete(static_cast<unsigned long>(msg->par("ioId").longValue())); break;
        case DATA_OUT_RECVD: complete(static_cast<DataOutRecvd*>(msg)->getIoId()); break;
        default: break;
        }
    };
}
