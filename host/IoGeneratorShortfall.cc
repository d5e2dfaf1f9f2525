// What the generator's streams did not do, told at the end: the I/Os a
// stream never issued, and why, and the sizes cut to the largest I/O.
#include <algorithm>
#include <cmath>

#include "device/RunLimit.h"
#include "device/WarningsLog.h"
#include "host/IoGenerator.h"
#include "sim/Sim.h"

namespace {

// " when the run ended at 120 s, at its sim-time-limit"
std::string run_end_text()
{
    std::string text = " when the run ended at " + opp_format("%g", simulation.simTime()) + " s";
    if (const char* limit = stopping_limit())
        text += std::string(", at its ") + limit;
    return text;
}

std::string issued_text(const IoGenTable& t)
{
    return ": it issued " + std::to_string(t.issued) + " of its " + std::to_string(t.IoNum) + " IOs";
}

} // namespace

std::string IoGenerator::table_text(const IoGenTable& t) const
{
    return "IO Generation Table Gen[" + std::to_string(t.index) + "] of host " + parentModule()->fullPath() +
           " names LUN \"" + t.LUN_WWN + "\"";
}

void IoGenerator::warn_unstarted_tables()
{
    for (IoGenTable& t : tables_)
        if (!t.started)
            tell_shortfall(t);
}

void IoGenerator::warn_unfinished_tables()
{
    for (IoGenTable& t : tables_)
        if (t.issued < t.IoNum)
            tell_shortfall(t);
}

void IoGenerator::tell_shortfall(IoGenTable& t)
{
    if (t.shortfallTold)
        return;
    const std::string why = shortfall_text(t);
    if (why.empty())
        return;
    t.shortfallTold = true;
    user_warning(this, table_text(t) + why);
}

// A sequential stream that starts beyond its LUN's end was warned of when
// the LUN came up, whether it started or not: it has nothing more to tell.
std::string IoGenerator::shortfall_text(const IoGenTable& t) const
{
    const std::string never = ": its " + std::to_string(t.IoNum) + " IOs were never generated";
    if (!t.triggered)
        return stopping_limit() ? ", which no path had announced" + run_end_text() + never
                                : ", which no path announced" + never;
    if (starts_beyond_lun(t))
        return "";
    if (!t.started)
        return ", whose stream, with StartTime " + t.StartTimeText + " ms, had not started" + run_end_text() + never;
    if (!t.reachedLunEnd)
        return ", whose stream was cut" + run_end_text() + issued_text(t);
    if (t.issued == 0)
        return "";
    return ", whose sequential stream from block " + opp_format("%.0f", std::trunc(t.block.Par1)) +
           " (Block Pattern \"" + t.block.name + "\") reached the end of the LUN's " + std::to_string(t.lunBlkNum) +
           " blocks" + issued_text(t) + ". Please check section [3.1.2] of the file \"" + confFile_ + "\"";
}

// "; the LUN's end cut 3 of them further, to 4-64 KB", when it did.
static std::string further_cut_text(long further, unsigned long least, unsigned long most)
{
    if (further == 0)
        return "";
    const auto kb = [](unsigned long bytes) { return opp_format("%g", static_cast<double>(bytes) / 1024); };
    return "; the LUN's end cut " + std::to_string(further) + " of them further, to " + kb(least) +
           (least == most ? "" : "-" + kb(most)) + " KB";
}

// Tables naming one size pattern draw from copies of it: they are told as one.
void IoGenerator::warn_of_cut_sizes()
{
    struct Cuts {
        std::string pattern;
        long cut = 0, sized = 0, further = 0;
        unsigned long least = LARGEST_IO, most = 0;
    };
    std::vector<Cuts> patterns;
    for (const IoGenTable& t : tables_) {
        auto p =
            std::find_if(patterns.begin(), patterns.end(), [&](const Cuts& c) { return c.pattern == t.size.name; });
        if (p == patterns.end())
            p = patterns.insert(patterns.end(), Cuts{t.size.name});
        p->cut += t.sizesCut;
        p->sized += t.issued;
        p->further += t.sizesCutFurther;
        p->least = std::min(p->least, t.cutFurtherLeast);
        p->most = std::max(p->most, t.cutFurtherMost);
    }
    const std::string largest = std::to_string(LARGEST_IO / 1024) + " KB";
    for (const Cuts& c : patterns)
        if (c.cut > 0)
            user_warning(this, "Size Pattern \"" + c.pattern + "\" drew sizes above " + largest +
                                   ", the largest IO, for " + std::to_string(c.cut) + " of the " +
                                   std::to_string(c.sized) + " IOs it sized, which were cut to " + largest +
                                   further_cut_text(c.further, c.least, c.most) +
                                   ". Please check section [3.1.1] of the file \"" + confFile_ + "\"");
}
