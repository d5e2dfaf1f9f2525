/*
 * Sets up one LUN controller at start-up. Index 0 gets fixed LUN 0 settings and checks the number
 * of section [6] rows against MaxArrLun. Every other index reads its own row of section [6],
 * checks each field, and binds each disk token to a disk module, which then counts as taken. It
 * then sizes the LUN from its smallest member disk. After set-up, block_mapping turns a LUN block
 * into a stripe position and disk block, and construct_locanx_msg packs that position's primary
 * and mirror disks into a message. BLK_SIZE and STRIPE_DEPTH stay in KB until the last step of
 * setup_lun_param turns them into bytes.
 */
#include <algorithm>
#include <cctype>

#include "array/LunController.h"
#include "array/LunSection.h"
#include "device/ConfigFileReader.h"
#include "device/FileNameString.h"
#include "device/OutputFile.h"
#include "device/SettingCatalogue.h"
#include "device/TaskTiming.h"
#include "device/WarningsLog.h"
#include "messages/MsgKinds.h"
#include "network/RootModule.h"
#include "sim/ObjectAddress.h"

// Configuration of a LUN from its line of section "[6]", the binding of its
// member disks, and the mapping of LUN blocks onto them.

namespace {

constexpr size_t MAX_WWN_LENGTH = 16;
// A row has seven fields: LUN_WWN, DSK_NUM, BLK_SIZE, CON_CURR_LUNIO, STRIPE_DEPTH, the primary
// disk list and the mirror disk list, read as text(0) to text(6).
constexpr int LUN_FIELDS = 7;
// Starting value of the minimum in member_capacity, so a disk larger than this gives the LUN only
// this many GB.
constexpr double MAX_DISK_SHARE_GB = 10000;
// LUN 0 has no row, so its I/O table may grow to this many rows.
constexpr int LUN0_CONCURRENCY = 64;
// Block counts travel in 32-bit message fields, so a LUN may hold at most this many blocks.
constexpr unsigned long long MAX_BLOCK_COUNT = 0xFFFFFFFFull;

// Only 4, 8, 16, 32 and 64 KB are accepted.
bool valid_block_size(long kb)
{
    return kb == 4 || kb == 8 || kb == 16 || kb == 32 || kb == 64;
}

// Any non-digit gives -1, which member_disk rejects before it looks up a submodule.
int digit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : -1;
}

} // namespace

LunController::LunController(const char* name, cModule* parent, unsigned stackSize)
    : cSimpleModule(name, parent, stackSize), lunIoQue_("LUN_IO_QUE")
{
}

// Names of answer files whose RM_PTR is still to come when the run ends.
LunController::~LunController()
{
    for (long name : answerNames_)
        free_file_name_string(name);
}

// root_, cmc_ and device_ are set first because load_lun_param and the LUN 0 checks read the
// configuration file name and arrLunNum through them.
void LunController::start_up()
{
    root_ = find_root(this);
    cmc_ = parentModule();
    device_ = cmc_->parentModule();
    toCpu_ = gate("to_cpu");
    lunId_ = index();
    if (lunId_ != 0) {
        load_lun_param();
    } else {
        set_up_lun0();
        warn_of_lun_rows_unlike_max();
    }
    add_statistics_params();
    ioOpenPeriod_ = time_scale_seconds(this, root_, "ioOpenTimeScale");
    // inUse is read only after set-up, which sets it to true for LUN 0 and for a LUN whose row was
    // found.
    active_ = par("inUse").boolValue();
    if (active_ && lunId_ != 0)
        write_file_ioopen();
    // The remote copy starts as unknown; rmt_io_gen_rdy sets this once a board announces it.
    rmtMirror_ = false;
    read_cpu_timing();
}

// LUN 0 is marked in use and gets the same parameters as a configured LUN, with zero sizes and
// capacity.
void LunController::set_up_lun0()
{
    lunWwn_ = "LUN0";
    conCurrLunIo_ = LUN0_CONCURRENCY;
    lunIoTable_.clear();
    par("inUse").setBoolValue(true);
    addPar("lunId").setLongValue(0);
    addPar("lunWwn").setStringValue("LUN0");
    addPar("blkSizeKB").setLongValue(0);
    addPar("strDpthKB").setLongValue(0);
    addPar("lunCapGB").setDoubleValue(0);
    addPar("lunBlkNum").setLongValue(0);
}

// The CPU module's parameters hold TaskTiming objects as integer addresses, which object_at turns
// back into pointers.
void LunController::read_cpu_timing()
{
    cModule* cpu = cmc_->submodule("CtrlMemCpu");
    cpuClock_ = cpu->par("cpuClock").doubleValue();
    memClock_ = cpu->par("memClock").doubleValue();
    scsiWrSeg_ = object_at<TaskTiming>(cpu->par("SCSI_WR_SEG").longValue());
    scsiRdSeg_ = object_at<TaskTiming>(cpu->par("SCSI_RD_SEG").longValue());
    rmvLunIo_ = object_at<TaskTiming>(cpu->par("RMV_LUN_IO").longValue());
    comBlkWr_ = object_at<TaskTiming>(cpu->par("COM_BLK_WR").longValue());
    comBlkRd_ = object_at<TaskTiming>(cpu->par("COM_BLK_RD").longValue());
}

// ---- Section "[6]" ------------------------------------------------------------

// LUN i reads row i of the section, for i up to MaxArrLun - 1: rows beyond
// make no LUN, and a LUN without a row stays inactive; either way the I/Os
// that hosts send to those LUNs never run.
void LunController::warn_of_lun_rows_unlike_max()
{
    const std::string confFile = device_->par("confFile").stringValue();
    const std::vector<std::string> rows = lun_section_names(this, confFile);
    // Index 0 is LUN 0, so arrLunNum 5 makes four row-backed LUNs (indices 1 to 4). With six rows,
    // rows[4] (the fifth row) is the first that no LUN reads.
    const size_t made = static_cast<size_t>(cmc_->par("arrLunNum").longValue() - 1);
    const std::string maxArrLun = "MaxArrLun " + std::to_string(made + 1);
    const std::string check = ". Please check sections [3] and [6] of the file \"" + confFile + "\"";
    if (rows.size() > made)
        user_warning(this, maxArrLun + " makes only " + std::to_string(made) + " of the " +
                               std::to_string(rows.size()) + " LUNs of section [6]; LUN_WWN [" + rows[made] +
                               "] and those after it are never made" + check);
    else if (rows.size() < made)
        user_warning(this, maxArrLun + " makes " + std::to_string(made) + " LUNs, but section [6] has rows for " +
                               std::to_string(rows.size()) + "; LUN " + std::to_string(rows.size() + 1) +
                               " and those after it stay inactive, and no I/O sent to them runs" + check);
}

// Rows are counted from 1, so LUN i configures itself from row i. Every row up to its own is
// checked on the way, so a bad earlier row stops the run whichever LUN reads it. A missing
// section, or too few rows, leaves this LUN unconfigured.
void LunController::load_lun_param()
{
    const std::string confFile = device_->par("confFile").stringValue();
    ConfigFileReader file(this, confFile);
    if (!file.openSection("[6]"))
        return;
    ConfigRow row;
    for (int line = 1; file.nextRow(row); ++line) {
        row.refuse_section_marker();
        // Points into the row's text, so it is only valid while row holds this line.
        const char* wwn = row.text(0).c_str();
        if (row.text(0).size() > MAX_WWN_LENGTH)
            error("---> Invalid LUN_WWN[%s]. Must not exceed %d char. Please check section [6] of the file \"%s\"", wwn,
                  static_cast<int>(MAX_WWN_LENGTH), confFile.c_str());
        if (row.text(0) == "NULL")
            error("---> Invalid LUN_WWN[%s]. Must not name a LUN as \"NULL\". Please check section [6] of the file "
                  "\"%s\"",
                  wwn, confFile.c_str());
        // The LUN's files are named after it, in their folder.
        if (row.text(0).find('/') != std::string::npos)
            error("---> Invalid LUN_WWN[%s]. Must not hold the character '/'. Please check section [6] of the file "
                  "\"%s\"",
                  wwn, confFile.c_str());
        // Too many fields are checked on every row passed; too few are checked only on the LUN's
        // own row, in read_lun_line.
        row.refuse_above(
            LUN_FIELDS,
            "---> LUN_WWN [%s] : at most 7 parameters can be setup for LUN Configuration. Please check section "
            "[6] of the file \"%s\"",
            wwn, confFile.c_str());
        if (line == lunId_) {
            read_lun_line(row, confFile);
            return;
        }
    }
}

void LunController::read_lun_line(const ConfigRow& row, const std::string& confFile)
{
    const char* wwn = row.text(0).c_str();
    const char* file = confFile.c_str();
    row.refuse_below(
        LUN_FIELDS,
        "---> LUN_WWN [%s] : missing parameters for LUN Configuration. Please check section [6] of the file "
        "\"%s\"",
        wwn, file);
    const auto lun = [](const char* name) -> const Setting& { return setting(SettingFile::ARRAY, "[6]", name); };
    // Each numeric field is read with its catalogue setting, which supplies range information and
    // the place used in error messages.
    const long dskNum = row.asLong(1, lun("DSK_NUM")), blkKB = row.asLong(2, lun("BLK_SIZE")),
               conCurr = row.asLong(3, lun("CON_CURR_LUNIO")), strKB = row.asLong(4, lun("STRIPE_DEPTH"));
    const long maxDisks = static_cast<long>(lun("DSK_NUM").max);
    const long maxStripeKB = static_cast<long>(lun("STRIPE_DEPTH").max);
    if (dskNum < 1)
        refuse_out_of_range_at(
            this, row.place(1, lun("DSK_NUM")),
            "---> LUN_WWN [%s] : at least one disk must be setup. Please check section [6] of the file \"%s\"", wwn,
            file);
    // Each position needs a disk of its own, and three digits name at most
    // 1000 of them.
    if (dskNum > maxDisks)
        refuse_out_of_range_at(
            this, row.place(1, lun("DSK_NUM")),
            "---> LUN_WWN [%s] : DSK_NUM must be within [1,%ld]. Please check section [6] of the file \"%s\"", wwn,
            maxDisks, file);
    if (blkKB < 1)
        refuse_out_of_range_at(
            this, row.place(2, lun("BLK_SIZE")),
            "---> LUN_WWN [%s] : BLK_SIZE must be > zero. Please check section [6] of the file \"%s\"", wwn, file);
    if (!valid_block_size(blkKB))
        refuse_out_of_range_at(
            this, row.place(2, lun("BLK_SIZE")),
            "---> LUN_WWN [%s] : BLK_SIZE must be one of the followings: 4K, 8K, 16K, 32K, or 64K. Please check "
            "section [6] of the file \"%s\"",
            wwn, file);
    if (conCurr < 1)
        refuse_out_of_range_at(
            this, row.place(3, lun("CON_CURR_LUNIO")),
            "---> LUN_WWN [%s] : CON_CURR_LUNIO must be > zero. Please check section [6] of the file \"%s\"", wwn,
            file);
    if (strKB < 1)
        refuse_out_of_range_at(
            this, row.place(4, lun("STRIPE_DEPTH")),
            "---> LUN_WWN [%s] : STRIPE_DEPTH must be > zero. Please check section [6] of the file \"%s\"", wwn, file);
    // The depth is kept in bytes in 32 bits.
    if (strKB > maxStripeKB)
        refuse_out_of_range_at(
            this, row.place(4, lun("STRIPE_DEPTH")),
            "---> LUN_WWN [%s] : STRIPE_DEPTH must be within [1,%ld]. Please check section [6] of the file \"%s\"", wwn,
            maxStripeKB, file);
    // With STRIPE_DEPTH 64 and BLK_SIZE 16, a stripe unit is 4 blocks; a depth of 24 with 16 KB
    // blocks is refused, because block_mapping needs a whole number of blocks per unit.
    if (strKB % blkKB != 0)
        refuse_out_of_range_at(
            this,
            opp_format("Line %ld, fields 5 and 3 \"%s\" and \"%s\": STRIPE_DEPTH must be a multiple of BLK_SIZE",
                       row.lineNumber(), row.text(4).c_str(), row.text(2).c_str()),
            "---> LUN_WWN [%s] : STRIPT_DEPTH must be a multiple of BLK_SIZE. Please check section [6] of the file "
            "\"%s\"",
            wwn, file);
    // Members are stored only after every field check has passed. blkSize_ and strDpth_ are still
    // in KB here.
    lunWwn_ = row.text(0);
    dskNum_ = static_cast<int>(dskNum);
    blkSize_ = static_cast<unsigned>(blkKB);
    conCurrLunIo_ = static_cast<int>(conCurr);
    strDpth_ = static_cast<unsigned>(strKB);
    lunLine_ = row.lineNumber();
    priList_ = row.text(5);
    mirList_ = row.text(6);
    // One entry per position on each side; an entry stays not present unless a token binds it.
    priDisks_.assign(dskNum_, DiskAttr{});
    mirDisks_.assign(dskNum_, DiskAttr{});
    // Primary list first, then mirror list. A disk named twice, in either or both lists, fails in
    // bind_disk because its first binding marks it in use.
    extract_disk_id(row.text(5), priDisks_, confFile);
    extract_disk_id(row.text(6), mirDisks_, confFile);
    warn_of_short_mirror_list(row);
    setup_lun_param(confFile);
    write_lunconf_file();
}

// A mirror list shorter than the primary list leaves the positions past its
// end unmirrored, which a list of a single "-" says on purpose and a list of
// disks seldom means.
void LunController::warn_of_short_mirror_list(const ConfigRow& row) const
{
    // Example: four primary tokens and a mirror list "101,102" give "positions 3 to 4 have no
    // mirror". An empty mirror list, or one of only "-" tokens, names no disk and gives no
    // warning.
    const size_t primaries = disk_tokens(row.text(5)).size();
    const std::vector<std::string> mirrors = disk_tokens(row.text(6));
    const bool namesADisk =
        std::any_of(mirrors.begin(), mirrors.end(), [](const std::string& t) { return !t.empty() && t[0] != '-'; });
    if (!namesADisk || mirrors.size() >= primaries)
        return;
    const std::string unmirrored = mirrors.size() + 1 == primaries ? "position " + std::to_string(primaries) + " has"
                                                                   : "positions " + std::to_string(mirrors.size() + 1) +
                                                                         " to " + std::to_string(primaries) + " have";
    row.warn(6, "lists " + std::to_string(mirrors.size()) + (mirrors.size() == 1 ? " mirror disk" : " mirror disks") +
                    " for the " + std::to_string(primaries) + " primary disks of LUN_WWN [" + lunWwn_ +
                    "]: " + unmirrored + " no mirror");
}

std::string LunController::list_text(const std::vector<DiskAttr>& disks) const
{
    // Tells the lists apart by address, so only priDisks_ or mirDisks_ may be passed. Fields 6 and
    // 7 are the 1-based numbers of text(5) and text(6).
    const bool primary = &disks == &priDisks_;
    return opp_format("\nLine %ld, field %d \"%s\"", lunLine_, primary ? 6 : 7,
                      (primary ? priList_ : mirList_).c_str());
}

// Token n binds position n. The first token past DSK_NUM stops the run. An empty token or one
// starting with '-' leaves its position unbound, so "-,102" binds only position 2, to
// Acp[1].ArrGrp[0].Disk[2].
void LunController::extract_disk_id(const std::string& list, std::vector<DiskAttr>& disks, const std::string& confFile)
{
    const std::vector<std::string> tokens = disk_tokens(list);
    for (size_t n = 0; n < tokens.size(); ++n) {
        if (static_cast<int>(n) >= dskNum_)
            refuse_out_of_range(
                this,
                "---> LUN_WWN [%s] : at most %d disk(s) can be setup. Please check section [6] of the file \"%s\"%s "
                "names %zu disk positions, where DSK_NUM (field 2) is %d",
                lunWwn_.c_str(), dskNum_, confFile.c_str(), list_text(disks).c_str(), tokens.size(), dskNum_);
        const std::string& token = tokens[n];
        if (token.empty() || token[0] == '-')
            continue;
        // A token names one board, one group and one disk, a digit each.
        if (token.size() != 3)
            error("---> LUN_WWN [%s] : %s is an invalid Disk_ID", lunWwn_.c_str(), token.c_str());
        bind_disk(token, disks[n], confFile, list_text(disks));
    }
}

namespace {

// The disks a group holds: the size of its vector of disks.
int disks_of(const cModule* group)
{
    // The vector size is read from its first element, so a group without Disk[0] reports 0.
    const cModule* first = group->submodule("Disk", 0);
    return first ? first->size() : 0;
}

} // namespace

// Each digit indexes one level, so "123" is Acp[1].ArrGrp[2].Disk[3]. A non-digit or a missing
// submodule at any level stops the run with a message naming that level.
cModule* LunController::member_disk(const std::string& token, const std::string& confFile, const std::string& listText)
{
    const char* wwn = lunWwn_.c_str();
    const char* file = confFile.c_str();
    const int acp = digit(token[0]), grp = digit(token[1]), dsk = digit(token[2]);
    cModule* board = acp < 0 ? nullptr : device_->submodule("Acp", acp);
    if (!board)
        error("---> LUN_WWN [%s] : invalid ACP_ID for setting up DISK %s. Please check section [6] of the file "
              "\"%s\"%s names DISK %s, whose first digit names no board of the array",
              wwn, token.c_str(), file, listText.c_str(), token.c_str());
    cModule* group = grp < 0 ? nullptr : board->submodule("ArrGrp", grp);
    if (!group)
        error("---> LUN_WWN [%s] : invalid ARRGRP_ID for setting up DISK %s. Please check section [6] of the file "
              "\"%s\"%s names DISK %s, whose second digit names no array group of Acp[%d]",
              wwn, token.c_str(), file, listText.c_str(), token.c_str(), acp);
    cModule* disk = dsk < 0 ? nullptr : group->submodule("Disk", dsk);
    if (!disk)
        error("---> LUN_WWN [%s] : invalid DISK_ID for setting up DISK %s. Please check section [6] of the file "
              "\"%s\"%s names DISK %s, whose third digit names no disk of Acp[%d].ArrGrp[%d], which holds %d by its "
              "diskCount in section [5]",
              wwn, token.c_str(), file, listText.c_str(), token.c_str(), acp, grp, disks_of(group));
    return disk;
}

void LunController::bind_disk(const std::string& token, DiskAttr& attr, const std::string& confFile,
                              const std::string& listText)
{
    cModule* disk = member_disk(token, confFile, listText);
    // Being in use makes a disk belong to one LUN position at most, across all LUN rows and within
    // this row.
    if (disk->par("inUse").boolValue())
        error("---> LUN_WWN [%s] : DISK %s is not available. Probably it is occupied. Please check section [6] of "
              "the file \"%s\"%s names DISK %s, which a LUN row before it, or an earlier place of this row, "
              "already takes",
              lunWwn_.c_str(), token.c_str(), confFile.c_str(), listText.c_str(), token.c_str());
    // A disk whose group names no model has no capacity to give.
    if (!disk->hasPar("diskCapGB"))
        error("---> LUN_WWN [%s] : DISK %s (%s) has no disk model. Please check sections [5] and [6] of the file "
              "\"%s\"",
              lunWwn_.c_str(), token.c_str(), disk->fullPath().c_str(), confFile.c_str());
    disk->par("inUse").setBoolValue(true);
    // The disk's pending and completed block counters start at zero.
    disk->addPar("pendBlk").setLongValue(0);
    disk->addPar("compBlk").setLongValue(0);
    // member_disk has already proved all three characters are digits.
    attr.acpId = token[0] - '0';
    attr.grpId = token[1] - '0';
    attr.dskId = token[2] - '0';
    attr.dskMod = disk;
    attr.maxCapGB = disk->par("diskCapGB").doubleValue();
}

// ---- Set-up ------------------------------------------------------------------

void LunController::check_duplicate(const std::string& confFile)
{
    // Only controllers that already have a lunWwn parameter are compared, and this controller gets
    // its own only after this check. A clash is therefore found by the later of the two LUNs to be
    // set up.
    const long lunNum = cmc_->par("arrLunNum").longValue();
    for (long j = 0; j < lunNum; ++j) {
        cModule* other = cmc_->submodule("LunCtrl", static_cast<int>(j));
        if (!other || other == this || !other->par("inUse").boolValue() || !other->hasPar("lunWwn"))
            continue;
        if (lunWwn_ == other->par("lunWwn").stringValue())
            error("---> Found duplicate LUN_WWN - \"%s\". Please check section [6] of the file \"%s\"", lunWwn_.c_str(),
                  confFile.c_str());
    }
}

void LunController::setup_lun_param(const std::string& confFile)
{
    // Runs before this LUN adds its own lunWwn parameter, so it never compares the LUN with itself
    // by name.
    check_duplicate(confFile);
    par("inUse").setBoolValue(true);
    addPar("lunId").setLongValue(lunId_);
    addPar("lunWwn").setStringValue(lunWwn_.c_str());
    addPar("blkSizeKB").setLongValue(blkSize_);
    addPar("maxTarLunIo").setLongValue(conCurrLunIo_);
    addPar("strDpthKB").setLongValue(strDpth_);
    // Rows are made as I/Os open, up to CON_CURR_LUNIO.
    lunIoTable_.clear();
    init_lunio_table();
    // Each position needs a disk on at least one side; a position with neither primary nor mirror
    // stops the run.
    for (int n = 0; n < dskNum_; ++n) {
        if (!priDisks_[n].present() && !mirDisks_[n].present())
            refuse_out_of_range(
                this,
                "---> LUN_WWN [%s] : missing member disk(s) - requires disk #%d to be setup. Please check section "
                "[6] of the file \"%s\"\nLine %ld: DSK_NUM (field 2) is %d, and neither the primary list (field 6 "
                "\"%s\") nor the mirror list (field 7 \"%s\") names a disk at position %d",
                lunWwn_.c_str(), n + 1, confFile.c_str(), lunLine_, dskNum_, priList_.c_str(), mirList_.c_str(), n + 1);
    }
    // Every present disk of both lists gets the same share: the smallest capacity among them.
    const double capGB = member_capacity();
    for (auto* side : {&priDisks_, &mirDisks_})
        for (DiskAttr& attr : *side)
            if (attr.present())
                attr.lunCapGB = capGB;
    // Example: three positions and a smallest disk of 300 GB give 900 GB.
    lunCapGB_ = capGB * dskNum_;
    addPar("lunCapGB").setDoubleValue(lunCapGB_);
    verify_global_lun();
    // blocks_per_disk divides by blkSize_ and strDpth_ in KB, so it must run before the conversion
    // below.
    const unsigned long dskBlkNum = blocks_per_disk(capGB, confFile);
    // Cannot overflow, because blocks_per_disk refuses totals above MAX_BLOCK_COUNT.
    lunBlkNum_ = static_cast<unsigned>(dskBlkNum * static_cast<unsigned long>(dskNum_));
    addPar("lunBlkNum").setLongValue(lunBlkNum_);
    publish_on_disks(dskBlkNum);
    // Done last: blkSizeKB on the LUN and on its disks was written in KB above; from here on,
    // block sizes and depths are in bytes.
    blkSize_ *= 1024;
    strDpth_ *= 1024;
}

// Takes the minimum over present disks of both sides, capped at MAX_DISK_SHARE_GB.
double LunController::member_capacity() const
{
    double capGB = MAX_DISK_SHARE_GB;
    for (const auto* side : {&priDisks_, &mirDisks_})
        for (const DiskAttr& attr : *side)
            if (attr.present())
                capGB = std::min(capGB, attr.maxCapGB);
    return capGB;
}

// Only whole stripes count: the blocks of a partial last stripe would map
// past the end of the disks. The count must also fit the 32-bit block fields
// of the messages, and must not be 0, which the initiators cannot address.
unsigned long LunController::blocks_per_disk(double capGB, const std::string& confFile) const
{
    // capGB * 1024 * 1024 is in KB. Example: 1 GB with 16 KB blocks gives 65536 blocks. A 64 KB
    // stripe depth gives 4 blocks per unit, so a raw count of 10 is cut to 8.
    const auto raw = static_cast<unsigned long long>(capGB * 1024 * 1024 / blkSize_);
    const unsigned long long perUnit = strDpth_ / blkSize_;
    const unsigned long long whole = raw - raw % perUnit;
    // Counted in 64 bits so that the limit check below sees the true total.
    const unsigned long long total = whole * static_cast<unsigned long long>(dskNum_);
    if (total == 0)
        error("---> LUN_WWN [%s] : the member disks hold no whole stripe of %llu KB, so the LUN has no blocks. Please "
              "check section [6] of the file \"%s\"",
              lunWwn_.c_str(), static_cast<unsigned long long>(strDpth_) * dskNum_, confFile.c_str());
    if (total > MAX_BLOCK_COUNT)
        error("---> LUN_WWN [%s] : %llu blocks exceed the largest LUN of %llu blocks. Please check section [6] of the "
              "file \"%s\"",
              lunWwn_.c_str(), total, MAX_BLOCK_COUNT, confFile.c_str());
    return static_cast<unsigned long>(whole);
}

// Each present disk on either side learns the per-disk block count and the block size, still in KB
// here.
void LunController::publish_on_disks(unsigned long dskBlkNum)
{
    for (auto* side : {&priDisks_, &mirDisks_}) {
        for (DiskAttr& attr : *side) {
            if (!attr.present())
                continue;
            attr.lunDskBlkNum = static_cast<long>(dskBlkNum);
            attr.dskMod->addPar("lunDskBlkNum").setLongValue(static_cast<long>(dskBlkNum));
            attr.dskMod->addPar("blkSizeKB").setLongValue(blkSize_);
        }
    }
}

// ---- Block mapping ---------------------------------------------------------------

void LunController::block_mapping(unsigned long lunBlk, int& position, unsigned long& dskBlk)
{
    // A block at or past lunBlkNum_ stops the run.
    if (lunBlk >= lunBlkNum_)
        error("---> block_mapping : LUN_BLK %d exceeds block boundary", static_cast<int>(lunBlk));
    const unsigned long perUnit = strDpth_ / blkSize_;
    // Stripe units go round the positions in order. Example: 4 blocks per unit and 3 disks make a
    // stripe of 12. LUN block 17 is block 5 of stripe 1, so it falls in position 1 at disk block 1
    // + 4 * 1 = 5.
    const unsigned long perStripe = perUnit * static_cast<unsigned long>(dskNum_);
    const unsigned long inStripe = lunBlk % perStripe;
    position = static_cast<int>(inStripe / perUnit);
    dskBlk = inStripe % perUnit + perUnit * (lunBlk / perStripe);
}

// Builds a new message for the caller, holding the disk block and both sides of the position. An
// unbound side gets module address 0.
LunBlkLocAnx* LunController::construct_locanx_msg(unsigned long lunBlk)
{
    int position = 0;
    unsigned long dskBlk = 0;
    block_mapping(lunBlk, position, dskBlk);
    const DiskAttr& pri = priDisks_[position];
    const DiskAttr& mir = mirDisks_[position];
    auto* loc = new LunBlkLocAnx("LUN_BLK_LOC_ANX", LUN_BLK_LOC_ANX);
    loc->setLength(0);
    loc->setDskBlk(static_cast<uint32_t>(dskBlk));
    loc->setPriAcpId(pri.acpId);
    loc->setPriGrpId(pri.grpId);
    loc->setPriDskId(pri.dskId);
    loc->setPriDskModPtr(pri.dskMod ? object_address(pri.dskMod) : 0);
    loc->setMirAcpId(mir.acpId);
    loc->setMirGrpId(mir.grpId);
    loc->setMirDskId(mir.dskId);
    loc->setMirDskModPtr(mir.dskMod ? object_address(mir.dskMod) : 0);
    return loc;
}

// ---- LUN I/O table ------------------------------------------------------------------

void LunController::init_lunio_table()
{
    EV << "Initializing LUN IO Table ... ";
    for (LunIoTable& entry : lunIoTable_)
        reset_lunio_table(&entry);
    EV << "Done.\n";
}

// Replaces every field with the value of a default-constructed LunIoTable.
void LunController::reset_lunio_table(LunIoTable* entry)
{
    *entry = LunIoTable{};
}

// A free row is reused after a reset. Otherwise a row is appended while the table holds fewer than
// conCurrLunIo_ rows. Returns nullptr when every row is in use and the table is full.
LunIoTable* LunController::getnew_lunio_table()
{
    EV << "Obtaining a new LUN IO Table ... ";
    LunIoTable* found = nullptr;
    for (LunIoTable& entry : lunIoTable_) {
        if (!entry.inUse) {
            reset_lunio_table(&entry);
            found = &entry;
            break;
        }
    }
    if (!found && static_cast<long>(lunIoTable_.size()) < conCurrLunIo_)
        found = &lunIoTable_.emplace_back();
    EV << "Done.\n";
    return found;
}

// Returns the in-use row carrying ioId, or nullptr; free rows with a matching ioId are ignored.
LunIoTable* LunController::query_lunio_table(unsigned ioId)
{
    EV << "Looking up LUN IO Table ... ";
    LunIoTable* found = nullptr;
    for (LunIoTable& entry : lunIoTable_) {
        if (entry.inUse && entry.ioId == ioId) {
            found = &entry;
            break;
        }
    }
    EV << "Done.\n";
    return found;
}
