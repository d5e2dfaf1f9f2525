/*
 * Builds a zoned disk layout from model parameters and answers where sectors lie and which sector
 * is under a head. The constructor first splits the cylinders across bands by a geometric series
 * in 1 + CPB, then gives each band its sectors per track by a series in 1 + SPB and numbers
 * physical sectors band after band. Band lookups by sector or by cylinder share recent_, which
 * changes even through const methods. Mapping from logical to physical sectors and finding the
 * rotational position both work inside one band's sector range.
 */
#include "disk/DiskGeometry.h"

#include <cmath>

#include "device/SettingCatalogue.h"
#include "sim/cException.h"
#include "sim/cModule.h"

DiskGeometry::DiskGeometry(const cModule* owner, const std::string& model, const DiskModelParams& p)
    : owner_(owner), model_(model), bands_(p.bandNum), cylinders_(p.cylNum), heads_(p.headNum), secSize_(p.dskSecSize),
      l2pMap_(p.l2pMap), periodMs_(p.period_ms())
{
    // The cylinder split must come first, because derive_sectors divides by each band's cylNum.
    derive_cylinders(p);
    derive_sectors(p);
}

void DiskGeometry::boundary_fault(int band, const std::string& values, const char* what) const
{
    refuse_out_of_range(
        owner_,
        "---> \"%s\" : cylinder boundary calculation fault: with %s, band %d of bands 0 to %d gets no %s. "
        "Check the file \"%s\" to make a correction",
        model_.c_str(), values.c_str(), band, static_cast<int>(bands_.size()) - 1, what,
        disk_params_file_name(model_).c_str());
}

void DiskGeometry::derive_cylinders(const DiskModelParams& p)
{
    const int last = p.bandNum - 1;
    double sum = 0;
    for (int k = 0; k <= last; ++k)
        sum += std::pow(1 + p.cpb, k);
    // Example: with CYL_NUM 1000, BAND_NUM 3 and CPB 0.5, sum is 1 + 1.5 + 2.25 = 4.75 and base is
    // about 210.5. Band 0 then gets 473 cylinders, band 1 gets 315 and band 2 gets 212.
    const double base = p.cylNum / sum;
    long start = 0;
    const auto empty = [&](int band) {
        boundary_fault(band, opp_format("CYL_NUM %ld, BAND_NUM %d and CPB %s", p.cylNum, p.bandNum, p.cpbText.c_str()),
                       "cylinder");
    };
    for (int i = 0; i <= last; ++i) {
        // If earlier bands have already used up every cylinder, band i would start past the last
        // cylinder.
        if (start >= p.cylNum)
            empty(i);
        DiskBand& b = bands_[i];
        b.cylS = start;
        // The last band takes whatever is left, so the cylinders lost to truncation land there and
        // the bands add up to exactly CYL_NUM.
        b.cylNum = i < last ? static_cast<long>(std::pow(1 + p.cpb, last - i) * base) : p.cylNum - start;
        // A band without a cylinder would later divide by zero.
        if (b.cylNum < 1)
            empty(i);
        b.cylE = start + b.cylNum - 1;
        start = b.cylE + 1;
    }
}

void DiskGeometry::derive_sectors(const DiskModelParams& p)
{
    const int last = p.bandNum - 1;
    double sum = 0;
    for (int k = 0; k <= last; ++k)
        sum += std::pow(1 + p.spb, k);
    const double nominal = static_cast<double>(p.secPerTrk * p.cylNum);
    uint64_t running = 0;
    for (int i = 0; i <= last; ++i) {
        DiskBand& b = bands_[i];
        // nominal is SEC_PER_TRK times CYL_NUM. Each band gets its share of that and spreads it
        // over its own cylinders. With SEC_PER_TRK 100, SPB 0.5 and the bands above, band 0 gets
        // 2.25 * 100000 / 4.75 / 473, which is about 100.1, truncated to 100.
        b.tkSec = static_cast<long>(std::pow(1 + p.spb, last - i) * nominal / sum / b.cylNum);
        if (b.tkSec < 1)
            boundary_fault(i,
                           opp_format("SEC_PER_TRK %ld, CYL_NUM %ld, BAND_NUM %d and SPB %s", p.secPerTrk, p.cylNum,
                                      p.bandNum, p.spbText.c_str()),
                           "sector per track");
        b.cylSecS = running;
        // The product is formed in 64 bits so that three longs cannot wrap before the MAX_SECTORS
        // check.
        running += static_cast<uint64_t>(b.tkSec) * static_cast<uint64_t>(b.cylNum) * static_cast<uint64_t>(p.headNum);
        b.cylSecE = running - 1;
    }
    totalSectors_ = running;
    if (totalSectors_ > MAX_SECTORS)
        refuse_out_of_range(
            owner_,
            "---> \"%s\" : the geometry holds %llu sectors, more than the %llu that a sector number can "
            "carry. Check the file \"%s\" to make a correction",
            model_.c_str(), static_cast<unsigned long long>(totalSectors_),
            static_cast<unsigned long long>(MAX_SECTORS), disk_params_file_name(model_).c_str());
}

namespace {

// std::fmod's exact result without its bit-by-bit loop. A division finds
// the quotient to within one; with the right quotient x - q * y is the exact
// remainder, which a double can hold, so one fused multiply-add gives it
// unrounded, and its sign or size shows a quotient one off.
double remainder_of(double x, double y)
{
    const double q = std::floor(x / y);
    // Negative x, a y that is not positive, a NaN, or a quotient too large to be exact in a double
    // all go to std::fmod.
    if (!(x >= 0 && y > 0 && q < 0x1p52))
        return std::fmod(x, y);
    const double r = std::fma(-q, y, x);
    if (r < 0)
        return std::fma(-(q - 1), y, x);
    if (r >= y)
        return std::fma(-(q + 1), y, x);
    return r;
}

// Heads mostly stay in one band, so the band found last is tried first.
template <typename Holds>
const DiskBand* find_band(const std::vector<DiskBand>& bands, size_t& recent, Holds holds)
{
    // The recent band is tried first, and a hit leaves recent unchanged. A miss scans the bands
    // from band 0 and updates recent.
    if (recent < bands.size() && holds(bands[recent]))
        return &bands[recent];
    for (size_t i = 0; i < bands.size(); ++i)
        if (holds(bands[i])) {
            recent = i;
            return &bands[i];
        }
    return nullptr;
}

} // namespace

const DiskBand* DiskGeometry::band_of_sector(uint64_t phySec) const
{
    return find_band(bands_, recent_,
                     [phySec](const DiskBand& b) { return b.cylSecS <= phySec && phySec <= b.cylSecE; });
}

const DiskBand* DiskGeometry::band_of_cylinder(long cylinder) const
{
    return find_band(bands_, recent_,
                     [cylinder](const DiskBand& b) { return b.cylS <= cylinder && cylinder <= b.cylE; });
}

uint64_t DiskGeometry::logsec_to_physec(uint64_t logSec) const
{
    // With L2P_MAP 0 the logical and physical numbers coincide.
    if (l2pMap_ == 0)
        return logSec;
    const DiskBand* b = band_of_sector(logSec);
    if (!b)
        owner_->error("---> logsec_to_physec : missing myBand pointer");
    const uint64_t tkSec = static_cast<uint64_t>(b->tkSec);
    const uint64_t surface = tkSec * static_cast<uint64_t>(b->cylNum);
    const uint64_t r = logSec - b->cylSecS;
    // Example: tkSec 100, cylNum 473 and 2 heads give a surface of 47300 sectors. An offset r of
    // 47350 gives head 1 and q 50, which lands on cylinder offset 0, track sector 50, so the
    // physical offset is 100 * (1 + 0) + 50 = 150.
    const uint64_t head = r / surface;
    const uint64_t q = r % surface;
    return b->cylSecS + tkSec * (head + static_cast<uint64_t>(heads_) * (q / tkSec)) + q % tkSec;
}

SectorAttributes DiskGeometry::get_secattr_by_physec(uint64_t phySec) const
{
    const DiskBand* b = band_of_sector(phySec);
    if (!b)
        owner_->error("---> get_secattr_by_physec : missing myBand pointer");
    SectorAttributes a;
    a.secPerTrk = b->tkSec;
    a.secPerCyl = b->tkSec * heads_;
    const uint64_t r = phySec - b->cylSecS;
    a.cylinder = b->cylS + static_cast<long>(r / static_cast<uint64_t>(a.secPerCyl));
    a.cylSec = static_cast<long>(r % static_cast<uint64_t>(a.secPerCyl));
    a.head = static_cast<int>(a.cylSec / b->tkSec);
    a.trkSec = a.cylSec % b->tkSec;
    // The time one sector takes to pass is a full revolution split evenly over the band's track.
    a.secTime = periodMs_ / b->tkSec;
    a.phySec = phySec;
    if (a.cylinder < 0 || a.cylinder >= cylinders_)
        owner_->error("---> get_secattr_by_physec : invalid cylinderID[%d] for sector[%d]",
                      static_cast<int>(a.cylinder), static_cast<int>(phySec));
    if (a.head < 0 || a.head >= heads_)
        owner_->error("---> get_secattr_by_physec : invalid headID[%d] for sector[%d]", a.head,
                      static_cast<int>(phySec));
    return a;
}

long DiskGeometry::sector_under_head(double ms, double periodMs, long secPerTrk)
{
    const double secTime = periodMs / secPerTrk;
    // The remainder places nowMs inside the current revolution. For example, a period of 8 ms with
    // 100 sectors and 20 ms elapsed gives 4 / 0.08, which is sector 50.
    const long g = static_cast<long>(remainder_of(ms, periodMs) / secTime);
    // The division can round up to one past the end of the track.
    return g < secPerTrk ? g : secPerTrk - 1;
}

SectorAttributes DiskGeometry::get_secattr_of_currsec(long cylinder, int head, double nowMs) const
{
    const DiskBand* b = band_of_cylinder(cylinder);
    if (!b)
        owner_->error("---> get_secattr_of_currsec : missing myBand pointer");
    SectorAttributes a;
    a.head = head;
    a.cylinder = cylinder;
    a.secPerTrk = b->tkSec;
    a.secPerCyl = b->tkSec * heads_;
    a.secTime = periodMs_ / b->tkSec;
    a.trkSec = sector_under_head(nowMs, periodMs_, b->tkSec);
    a.cylSec = b->tkSec * head + a.trkSec;
    // The physical sector is counted from the start of this head's track, so it matches
    // get_secattr_by_physec's numbering.
    a.phySec = first_physec_of_track(*b, cylinder, head) + static_cast<uint64_t>(a.trkSec);
    return a;
}

uint64_t DiskGeometry::first_physec_of_track(const DiskBand& band, long cylinder, int head) const
{
    const uint64_t tkSec = static_cast<uint64_t>(band.tkSec);
    // Each whole cylinder before this one in the band holds tkSec * heads sectors, and each lower
    // head adds one track.
    return band.cylSecS + static_cast<uint64_t>(cylinder - band.cylS) * tkSec * static_cast<uint64_t>(heads_) +
           tkSec * static_cast<uint64_t>(head);
}

uint64_t DiskGeometry::first_logsec_of_track(const DiskBand& band, long cylinder, int head) const
{
    if (l2pMap_ == 0)
        return first_physec_of_track(band, cylinder, head);
    const uint64_t tkSec = static_cast<uint64_t>(band.tkSec);
    // This is the band-based order that logsec_to_physec undoes: one head's surface runs across
    // every cylinder of the band before the next head. Each cylinder step therefore adds one
    // track, and each head step adds a whole surface of tkSec * cylNum sectors.
    return band.cylSecS + tkSec * static_cast<uint64_t>(cylinder - band.cylS) +
           tkSec * static_cast<uint64_t>(band.cylNum) * static_cast<uint64_t>(head);
}
