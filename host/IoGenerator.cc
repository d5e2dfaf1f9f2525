/*
 * The host's I/O generator. It reads the workload tables at set-up, then answers messages in a
 * coroutine loop. LUN_IO_GEN_RDY activates the streams of one LUN, adds their I/O counts to the
 * run-wide counters and schedules each stream's FIRST_IO at its start time. Each FIRST_IO or
 * NEXT_IO draws a direction, a size, a block and a gap, sends one SCSI request, and schedules the
 * next I/O after the gap until IoNum have gone out. Messages carry their table as an object
 * address in "thisIoGenTbl". A sequential stream that runs past its LUN's end gives its unissued
 * count back to the counters.
 */
#include "host/IoGenerator.h"

#include <algorithm>
#include <cmath>

#include "device/RunLimit.h"
#include "device/WarningsLog.h"
#include "host/DistFunc.h"
#include "host/IoPhase.h"
#include "messages/MessageOwnership.h"
#include "messages/MsgKinds.h"
#include "messages/MsgSubclass_m.h"
#include "network/RootModule.h"
#include "sim/ObjectAddress.h"
#include "sim/Sim.h"

namespace {

constexpr int DIRECTION_RNG = 30;
constexpr double LINE_BYTES_PER_SECOND = 12500000;

// The share of a random block range's draws that fall at or past `blocks`,
// for a range that starts before it.
double share_beyond(const PatternRecord& p, double blocks)
{
    // For example, Par1 0, Par2 1000 and 800 blocks give (1000 − 800) / 1000 = 0.2.
    if (p.dist == "uniform")
        return p.Par2 > blocks ? (p.Par2 - blocks) / (p.Par2 - p.Par1) : 0;
    if (p.dist == "intuniform") {
        // The bounds are truncated and counted inclusively. With first 0, last 999 and 800 blocks,
        // the share is (999 − 800 + 1) / 1000 = 0.2.
        const double first = std::trunc(p.Par1);
        const double last = std::trunc(p.Par2);
        return last >= blocks ? (last - blocks + 1) / (last - first + 1) : 0;
    }
    // Every other distribution counts as reaching nothing beyond the LUN, so it draws no warning.
    return 0;
}

} // namespace

IoGenerator::IoGenerator(const char* name, cModule* parent, unsigned stackSize) : cSimpleModule(name, parent, stackSize)
{
}

void IoGenerator::initialize()
{
    // The root parameters are looked up once, and later steps read and change them through these
    // pointers.
    root_ = find_root(this);
    skipScsiIo_ = &root_->par("skipScsiIo");
    simDone_ = &root_->par("simDone");
    ioDone_ = &root_->par("ioDone");
    evDone_ = &root_->par("evDone");
    netIoToGen_ = &root_->par("netIoToGen");
    netIoToGenFlag_ = &root_->par("netIoToGenFlag");
    rawIoNum_ = &root_->par("rawIoNum");
    netIoNum_ = &root_->par("netIoNum");
    netIoComp_ = &root_->par("netIoComp");

    init_ass_tbl();
    init_element_tbl();
    // `confFile_` must be set before `assign_iogen_params`, since the error texts of `add_to` name
    // it.
    confFile_ = parentModule()->par("confFile").stringValue();
    assign_iogen_params();
    if (!tables_.empty())
        print_iogen_table();
    add_to(&root_->par("hostNum"), 1);
    period_ = time_scale_seconds(this, root_, "ioGenTimeScale");
    create_iogen_file();
    note_streams();
}

void IoGenerator::activity()
{
    // The skip setting is read once, so the whole run follows the value it had at its start.
    const bool skip = skipScsiIo_->boolValue();
    // With SCSI I/O skipped nothing is generated, so the I/O side of the run
    // is over from the start.
    if (skip)
        note_skipped();
    if (!tables_.empty())
        scheduleAt(simTime(), new cMessage("GEN_STAT", GEN_STAT, 0));
    for (;;) {
        // Held so that a fault while handling it does not lose it.
        HeldMessage<cMessage> msg(receive());
        EV << fullPath() << " --> " << msg->name() << "\n";
        if (skip)
            note_skipped();
        else
            handle(msg.get());
    }
}

void IoGenerator::finish()
{
    // A run that its time limit ends at time 0 only checked its set-up; one
    // that another stop ended there cut its streams as at any other time.
    if (!skipScsiIo_->boolValue() && (simTime() > 0 || stopped_short_of_sim_time_limit()))
        warn_unfinished_tables();
    warn_of_cut_sizes();
    statFile_.finish();
    for (IoGenTable& t : tables_)
        t.workloadFile.finish();
}

void IoGenerator::note_skipped()
{
    ioDone_->setBoolValue(true);
    if (evDone_->boolValue())
        simDone_->setBoolValue(true);
}

void IoGenerator::handle(cMessage* msg)
{
    switch (msg->kind()) {
    case LUN_IO_GEN_RDY: start_lun_io(msg); break;
    case FIRST_IO: gen_first_io(table_of(msg)); break;
    case NEXT_IO: gen_next_io(table_of(msg)); break;
    case GEN_STAT: write_iogen_file(); break;
    default: error("--->: No idea know how to handle message: %s", msg->name());
    }
}

IoGenTable* IoGenerator::table_of(cMessage* msg)
{
    // The parameter holds the table's address as a long, and `object_at` turns it back into a
    // table pointer.
    return object_at<IoGenTable>(msg->par("thisIoGenTbl").longValue());
}

void IoGenerator::add_to(cPar* counter, long amount)
{
    long sum = 0;
    // `__builtin_add_overflow` reports when the sum leaves the range of long, so the run stops
    // instead of wrapping the counter.
    if (__builtin_add_overflow(counter->longValue(), amount, &sum))
        error("---> The run-wide count \"%s\" overflows. Please check section [3] of the file \"%s\"", counter->name(),
              confFile_.c_str());
    counter->setLongValue(sum);
}

void IoGenerator::start_lun_io(cMessage* msg)
{
    const std::string lunWwn = msg->par("lunWwn").stringValue();
    EV << "IOs for LUN (" << lunWwn << ") is being triggered ... \n";
    for (IoGenTable& t : tables_) {
        if (t.LUN_WWN != lunWwn)
            continue;
        t.activated = true;
        // A stream triggered before is only marked active again, so its counts are added just
        // once.
        if (t.triggered)
            continue;
        add_to(netIoToGen_, t.IoNum);
        if (!netIoToGenFlag_->boolValue()) {
            // Only the first stream triggered in the run takes one off `netIoToGen_`. Streams of
            // 10 and 5 I/Os therefore leave it at 14.
            add_to(netIoToGen_, -1);
            netIoToGenFlag_->setBoolValue(true);
        }
        add_to(rawIoNum_, t.IoNum);
        add_to(netIoNum_, t.IoNum);
        t.triggered = true;
        const long blkNum = msg->par("lunBlkNum").longValue();
        const long blkSize = msg->par("lunBlkSize").longValue();
        // A LUN without blocks has no address to give an I/O.
        if (blkNum < 1 || blkSize < 1)
            error("---> \"%s\" : LUN of %ld blocks of %ld bytes cannot take IO", lunWwn.c_str(), blkNum, blkSize);
        t.lunBlkNum = static_cast<unsigned long>(blkNum);
        t.lunBlkSize = static_cast<unsigned long>(blkSize);
        warn_of_blocks_beyond_lun(t);
        judge_stream_of_lun(t);
        // StartTime is in ms, and the delay is given in seconds.
        schedule_io("FIRST_IO", FIRST_IO, &t, t.StartTime / 1000);
    }
}

// Block ranges beyond the LUN's end are not refused (the workload may be
// meant for a larger LUN elsewhere), but they do not do what they say: the
// draws past the end all go to the last block.
void IoGenerator::warn_of_blocks_beyond_lun(const IoGenTable& t)
{
    const PatternRecord& p = t.block;
    const double blocks = static_cast<double>(t.lunBlkNum);
    const std::string where = "\"" + t.LUN_WWN + "\" : Block Pattern \"" + p.name + "\" ";
    const std::string check = " Please check section [3.1.2] of the file \"" + confFile_ + "\"";
    const std::string lunBlocks = std::to_string(t.lunBlkNum);
    // The warnings are tried in order. A sequential start past the end comes first, then a uniform
    // range lying wholly beyond the end, then a range that reaches partly past it.
    if (starts_beyond_lun(t))
        user_warning(this, where + "starts beyond the last of the LUN's " + lunBlocks +
                               " blocks; none of its I/Os will be issued." + check);
    else if ((p.dist == "uniform" || p.dist == "intuniform") && p.Par1 >= blocks)
        user_warning(this, where + "lies beyond the last of the LUN's " + lunBlocks +
                               " blocks; all its I/Os will go to the last block." + check);
    else if (const double share = share_beyond(p, blocks); share > 0)
        user_warning(this, where + "reaches beyond the last of the LUN's " + lunBlocks + " blocks; " +
                               opp_format("%.3g", share * 100) + " % of its I/Os will go to the last block." + check);
}

bool IoGenerator::starts_beyond_lun(const IoGenTable& t)
{
    // It is true only once the stream is triggered, because `lunBlkNum` is set just then.
    return t.triggered && t.block.dist == "seq_block" && t.block.Par1 >= static_cast<double>(t.lunBlkNum);
}

void IoGenerator::schedule_io(const char* name, int kind, IoGenTable* t, double gap)
{
    auto* msg = new cMessage(name, kind, 0);
    msg->addPar("thisIoGenTbl").setLongValue(object_address(t));
    msg->addPar("ioGap").setDoubleValue(gap);
    // "timer" records the time the message is due.
    msg->addPar("timer").setDoubleValue(simTime() + gap);
    scheduleAt(simTime() + gap, msg);
}

void IoGenerator::gen_first_io(IoGenTable* t)
{
    t->started = true;
    if (!t->activated)
        error("---> \"%s\" : IO Generation Table must be activated before issuing the first IO", t->LUN_WWN.c_str());
    gen_io(t);
}

void IoGenerator::gen_next_io(IoGenTable* t)
{
    t->pending = false;
    if (!t->activated)
        error("---> \"%s\" : IO Generation Table must be activated before issuing the next IO", t->LUN_WWN.c_str());
    gen_io(t);
}

void IoGenerator::gen_io(IoGenTable* t)
{
    // A stream that has issued IoNum I/Os schedules nothing more, which ends it.
    if (t->issued == t->IoNum) {
        EV << "Complete generating IOs for this GenID[" << t->index << "].\n";
        return;
    }
    if (t->issued > t->IoNum)
        error("---> \"%s\" :  IO Generation Table issued IOs larger than expected ioNum", t->LUN_WWN.c_str());

    // The draw is an integer from 0 to 99. With a ratio of 70, 70 of the 100 values give a read.
    const int ioType = intuniform(0, 99, DIRECTION_RNG) < t->ratio ? SCSI_READ : SCSI_WRITE;
    bool sizeCut = false;
    unsigned long size = draw_size(t, sizeCut);
    const double drawnBlock = draw_block(t);
    unsigned long blkAddr = 0;
    if (t->block.dist == "seq_block") {
        if (!place_sequential(t, drawnBlock, size, blkAddr)) {
            end_sequential_stream(t);
            return;
        }
    } else {
        place_random(t, drawnBlock, size, blkAddr);
    }
    // The gap is drawn only after placement succeeds, so a sequential stream that ends at its LUN
    // draws no gap for the I/O it did not issue.
    const double gap = draw_gap(t);

    construct_scsi_ioreq(ioType, size, blkAddr, t);
    add_to(netIoToGen_, -1);
    t->issued += 1;
    t->sizesCut += sizeCut;
    // This counts a size that was first cut to LARGEST_IO and then cut again by the LUN's end, and
    // keeps the least and most bytes left.
    if (sizeCut && size < LARGEST_IO) {
        ++t->sizesCutFurther;
        t->cutFurtherLeast = std::min(t->cutFurtherLeast, size);
        t->cutFurtherMost = std::max(t->cutFurtherMost, size);
    }
    t->rowIos += 1;
    t->rowBytes += size;
    t->pending = true;
    schedule_io("NEXT_IO", NEXT_IO, t, gap);
}

unsigned long IoGenerator::draw_size(IoGenTable* t, bool& cut)
{
    const PatternRecord& p = t->size;
    // The parameters are in KB; the distribution draws with them as given and
    // the result is scaled, so that shapes and probabilities keep their
    // meaning.
    const double kb = std::fabs(gen_random_number(p.dist.c_str(), p.rng, p.Par1, p.Par2, p.Par3));
    if (std::isnan(kb))
        error("---> \"%s\" : size draw of Size Pattern \"%s\" is not a number", t->LUN_WWN.c_str(), p.name.c_str());
    const double bytes = kb * 1024;
    if (bytes >= static_cast<double>(LARGEST_IO)) {
        // A draw of exactly 1 MiB is returned unchanged and is not counted as cut. A draw below 1
        // byte, such as 0.0005 KB, becomes 1 byte.
        cut = bytes > static_cast<double>(LARGEST_IO);
        return LARGEST_IO;
    }
    const auto size = static_cast<unsigned long>(bytes);
    return size == 0 ? 1 : size;
}

double IoGenerator::draw_block(IoGenTable* t)
{
    const PatternRecord& p = t->block;
    // A NaN passes through `fabs` and `trunc` unchanged, so the check below still sees it.
    const double block = std::trunc(std::fabs(gen_random_number(p.dist.c_str(), p.rng, p.Par1, p.Par2, p.Par3)));
    if (std::isnan(block))
        error("---> \"%s\" : block draw of Block Pattern \"%s\" is not a number", t->LUN_WWN.c_str(), p.name.c_str());
    return block;
}

bool IoGenerator::place_sequential(IoGenTable* t, double drawn, unsigned long& size, unsigned long& blkAddr)
{
    // The drawn block is an offset from the stream's next block. A draw of 0 with `seqNext` at 10
    // gives block 10.
    const double first = drawn + static_cast<double>(t->seqNext);
    if (first >= static_cast<double>(t->lunBlkNum))
        return false;
    blkAddr = static_cast<unsigned long>(first);
    // The size is rounded up to whole blocks. Taking 5000 bytes in blocks of 512 gives 10 blocks.
    // At block 995 of a 1000-block LUN that becomes 5 blocks, or 2560 bytes, and `seqNext` moves
    // on by 5.
    unsigned long blocks = (size + t->lunBlkSize - 1) / t->lunBlkSize;
    if (blkAddr + blocks >= t->lunBlkNum)
        blocks = t->lunBlkNum - blkAddr;
    size = blocks * t->lunBlkSize;
    t->seqNext += blocks;
    return true;
}

void IoGenerator::place_random(IoGenTable* t, double drawn, unsigned long& size, unsigned long& blkAddr)
{
    // A block at or past the end goes to the last block.
    blkAddr = drawn >= static_cast<double>(t->lunBlkNum) ? t->lunBlkNum - 1 : static_cast<unsigned long>(drawn);
    const unsigned long blocks = (size + t->lunBlkSize - 1) / t->lunBlkSize;
    // Only a size larger than one block is trimmed. With blocks of 512, a 100-block LUN, block 99
    // and 4096 bytes, the size becomes 512.
    if (size > t->lunBlkSize && blkAddr + blocks >= t->lunBlkNum)
        size = t->lunBlkSize * (t->lunBlkNum - blkAddr);
}

void IoGenerator::end_sequential_stream(IoGenTable* t)
{
    t->reachedLunEnd = true;
    // The I/Os the stream will never issue are taken back from both counters.
    const long unissued = t->IoNum - t->issued;
    add_to(netIoToGen_, -unissued);
    add_to(netIoNum_, -unissued);
    // Every I/O already issued may have completed: then no completion is left
    // to notice that the run's I/O is done. Before any I/O has completed,
    // though, the streams of LUNs not yet announced are still to come.
    const long completed = netIoComp_->longValue();
    if (completed >= netIoNum_->longValue() && (completed > 0 || every_stream_triggered()))
        end_io_phase(this, root_);
}

double IoGenerator::draw_gap(IoGenTable* t)
{
    if (t->gap.selfSim) {
        // One packet of the aggregate per I/O: the gap is the time since the
        // previous packet.
        const double now = t->generator ? t->generator->currentTime() / LINE_BYTES_PER_SECOND : 0;
        const double gap = now - t->previousTime;
        t->previousTime = now;
        // The generator steps only after its current time has been read, so the next call sees the
        // next packet.
        if (t->generator)
            t->generator->step();
        return gap;
    }
    const PatternRecord& p = t->gap;
    // The draw is in ms and is made absolute before it is turned into seconds.
    const double gap = std::fabs(gen_random_number(p.dist.c_str(), p.rng, p.Par1, p.Par2, p.Par3)) / 1000;
    if (!std::isfinite(gap))
        error("---> \"%s\" : gap draw of Gap Pattern \"%s\" is not finite in IO Generation Table Gen[%d]",
              t->LUN_WWN.c_str(), p.name.c_str(), t->index);
    return gap;
}

double IoGenerator::gen_random_number(const char* dist, int rng, double p1, double p2, double p3)
{
    const int index = dist_func_index(dist);
    if (index < 0)
        error("---> gen_random_number : found invalid FuncName \"%s\"", dist);
    // A self-similar gap has no single draw and is handled in `draw_gap`, so asking for one here
    // stops the run.
    if (index == DIST_SELF_SIM)
        error("---> gen_random_number : Self_Sim should be done separately");
    if (index >= DIST_FUNC_NUM)
        error("---> gen_random_number : invalid FuncID %d", index);
    return draw_dist_func(index, rng, p1, p2, p3);
}

void IoGenerator::construct_scsi_ioreq(int ioType, unsigned long size, unsigned long blkAddr, IoGenTable* t)
{
    if (ioType != SCSI_READ && ioType != SCSI_WRITE)
        error("---> IO Generator can only generate SCSI_READ or SCSI_WRITE");
    auto* msg = new cMessage("SCSI_RDWR_IO", SCSI_RDWR_IO, 0);
    msg->addPar("ioType").setLongValue(ioType);
    msg->addPar("ioSize").setLongValue(static_cast<long>(size));
    msg->addPar("blkAddr").setLongValue(static_cast<long>(blkAddr));
    msg->addPar("lunWwn").setStringValue(t->LUN_WWN.c_str());
    msg->addPar("ioGenId").setLongValue(t->index);
    msg->addPar("ioPatName").setStringValue(t->IoPattern.c_str());
    // "sTime" stamps the request with the time it was made.
    msg->addPar("sTime").setDoubleValue(simTime());
    // The I/O is logged to the workload file before the request is sent.
    write_wrkload_file(ioType, size, blkAddr, t);
    send(msg, "to_scsi");
}

namespace {

const sDescrItem ioGeneratorItems[] = {{'M', "default", nullptr, 0},
                                       {'G', "from_scsi", nullptr, 'I'},
                                       {'G', "to_scsi", nullptr, 'O'},
                                       {'E', nullptr, nullptr, 0}};

} // namespace

Define_Module_Interface(IoGenerator, ioGeneratorItems);
// The module is registered with a coroutine stack of 16384 bytes, the same as the host
// processor's.
Define_Module(IoGenerator, 16384);
