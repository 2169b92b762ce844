// vardb.dat and VarIO.dat into the database, the start values, and the retained values
// written back into vardb.dat in place.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "nd/bytes.h"
#include "nd/datetime.h"
#include "nd/files.h"
#include "nd/process/Convert.h"
#include "nd/process/RealDB.h"
#include "nd/process/VarFileLayout.h"
#include "nd/runtime/LanguageMgr.h"

namespace nd::rt {

// vardb.dat stays open for the run, so a retained change costs one positioned write.
struct CRealDB::KeptFile {
    // Opened read-write at the end of LoadVarDB. It stays -1 when that open fails, and
    // SaveRetainedValue then writes nothing.
    int fd = -1;
    uint32_t count = 0;      // N of the header the records were read with
    // Count of kept text blocks that follow the N records. SaveRetainedValue writes no string
    // whose keptIndex is not below it.
    uint32_t keptBlocks = 0;
    // FreeAll deletes this object, so a reload closes the previous descriptor here.
    ~KeptFile() {
        if (fd >= 0) ::close(fd);
    }
};

namespace {

// The kinds the runtime gives the system variables 1..17.
constexpr uint16_t kSysKinds[kSysVarCount] = {kInt, kInt, kInt, kInt, kInt, kInt, kStr, kStr, kStr,
                                              kStr, kDisc, kDisc, kDisc, kDisc, kDisc, kInt, kInt};

// Writes all n bytes at offset at and continues after partial writes. If 8 bytes are asked and
// pwrite takes 3, the next call writes the remaining 5 at at+3. EINTR retries; any other error or
// a zero-byte write returns false.
bool PWriteAll(int fd, const void* p, size_t n, off_t at) {
    const auto* b = static_cast<const uint8_t*>(p);
    while (n > 0) {
        const ssize_t w = ::pwrite(fd, b, n, at);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        b += w, n -= size_t(w), at += w;
    }
    return true;
}

}  // namespace

// Returns 0, or 13 for any defect; on 13, out may hold a partly filled image. The file is a
// header, then N records of kVarDbRecord bytes, then kept text blocks of kVarDbKeptBlock bytes,
// which the header counts at offset 8.
int ParseVarDb(const uint8_t* f, size_t size, VarDbImage& out) {
    out = {};
    if (size < kVarDbHeader) return 13;
    const uint32_t n = LoadU32(f + 4);
    const uint32_t kept = LoadU32(f + 8);
    // Variable numbers are 16 bits wide wherever they travel (descriptors, setters).
    if (n < uint32_t(kSysVarCount) || n > 0xFFFF) return 13;
    if (size < kVarDbHeader + size_t(n) * kVarDbRecord) return 13;
    const size_t keptBase = kVarDbHeader + size_t(n) * kVarDbRecord;
    out.count = n;
    out.keptBlocks = kept;
    out.records.resize(n);
    for (uint32_t j = 0; j < n; ++j) {
        const uint8_t* r = f + kVarDbHeader + size_t(j) * kVarDbRecord;
        VarDbRecord& v = out.records[j];
        v.kind = LoadU16(r + 2);
        // Keeps kind inside the range that LoadVarDB uses to index its per-kind counters.
        if (v.kind < kDisc || v.kind > kStr) return 13;
        // A file whose system records carry kinds other than those in kSysKinds is refused as a
        // whole.
        if (j < uint32_t(kSysVarCount) && v.kind != kSysKinds[j]) return 13;
        // The name field holds up to 32 UTF-16 units from offset 4 and ends early at a zero unit.
        for (size_t i = 0; i < 32; ++i) {
            const char16_t c = char16_t(LoadU16(r + 4 + 2 * i));
            if (!c) break;
            v.name += c;
        }
        v.commentId = LoadU32(r + 68);
        v.keep = LoadU16(r + 74);
        switch (v.kind) {
            // Only the low byte of the 16-bit word counts: 0x0100 reads as 0, 0x0003 as 1.
            case kDisc: v.i = LoadU16(r + 76) & 0xFF ? 1 : 0; break;
            case kInt:
                v.i = int32_t(LoadU32(r + 76));
                v.iMin = int32_t(LoadU32(r + 80));
                v.iMax = int32_t(LoadU32(r + 84));
                v.iDead = int32_t(LoadU32(r + 88));
                break;
            case kReal:
                // Reals are copied byte for byte, so the file's doubles must be in the host's
                // format. The four values sit at 76, 84, 92 and 100.
                std::memcpy(&v.r, r + 76, 8);
                std::memcpy(&v.rMin, r + 84, 8);
                std::memcpy(&v.rMax, r + 92, 8);
                std::memcpy(&v.rDead, r + 100, 8);
                break;
            case kStr: {
                v.textId = LoadU32(r + 76);
                v.keptIndex = int32_t(LoadU32(r + 80));
                // A kept block only where the writer made one: index 0 or more, inside the file.
                if (v.keptIndex >= 0 && (v.keep & (kKeepText | kKeepValue)) && j >= uint32_t(kSysVarCount)) {
                    // An index past the header's block count refuses the whole file rather than
                    // dropping the text.
                    if (uint32_t(v.keptIndex) >= kept) return 13;
                    const size_t at = keptBase + size_t(v.keptIndex) * kVarDbKeptBlock;
                    if (at + kVarDbKeptBlock > size) return 13;
                    v.kept = true;
                    // At most kTextUnits - 1 units are taken, stopping at the first zero.
                    for (size_t i = 0; i < kTextUnits - 1; ++i) {
                        const char16_t c = char16_t(LoadU16(f + at + 2 * i));
                        if (!c) break;
                        v.text += c;
                    }
                }
                break;
            }
            default: break;
        }
    }
    return 0;
}

// Returns 0 or 13; on 13, out may hold the records read so far. The signed count m at offset 4
// gives the number of records. Register names live in fixed blocks after the record table, reached
// through each record's offset at byte 24.
int ParseVarIO(const uint8_t* f, size_t size, std::vector<VarIORecord>& out) {
    out.clear();
    if (size < kVarIOHeader) return 13;
    const int32_t m = int32_t(LoadU32(f + 4));
    if (m < 0 || size < kVarIOHeader + size_t(m) * kVarIORecord) return 13;
    const size_t namesFrom = kVarIOHeader + size_t(m) * kVarIORecord;
    out.reserve(size_t(m));
    for (int32_t g = 0; g < m; ++g) {
        const uint8_t* r = f + kVarIOHeader + size_t(g) * kVarIORecord;
        VarIORecord io;
        std::memcpy(io.raw, r, sizeof io.raw);
        io.devNo = int32_t(LoadU32(r));
        io.varIndex = int32_t(LoadU32(r + 4));
        io.area = LoadU16(r + 8);
        io.dataType = LoadU16(r + 10);
        io.flags = LoadU16(r + 12);
        io.conv = LoadU16(r + 14);
        io.scanPeriod = int32_t(LoadU32(r + 16));
        io.address = int32_t(LoadU32(r + 20));
        const int32_t offset = int32_t(LoadU32(r + 24));
        std::memcpy(&io.minRaw, r + 28, 8);
        std::memcpy(&io.maxRaw, r + 36, 8);
        // -1 marks an IO variable linked to no dictionary variable; anything lower is refused.
        if (io.varIndex < -1) return 13;
        if (offset != 0) {
            // A name block must start at or after the end of the record table and end inside the
            // file.
            if (offset < 0 || size_t(offset) < namesFrom || size_t(offset) + kVarIONameBlock > size) return 13;
            io.hasName = true;
            for (size_t i = 0; i < kVarIONameBlock / 2; ++i) {
                const char16_t c = char16_t(LoadU16(f + offset + 2 * i));
                if (!c) break;
                io.regName += c;
            }
        }
        out.push_back(std::move(io));
    }
    return 0;
}

// byName_ holds views into namePool_, so both are emptied together. Deleting kept_ closes the
// write descriptor.
void CRealDB::FreeAll() {
    index_.clear();
    reals_.clear();
    discs_.clear();
    ints_.clear();
    strs_.clear();
    discAlarms_.clear();
    realAlarms_.clear();
    intAlarms_.clear();
    startList_.clear();
    namePool_.clear();
    byName_.clear();
    delete kept_;
    kept_ = nullptr;
}

// Returns 0, 11 when vardb.dat is missing, 12 when it cannot be opened, and 13 when it cannot be
// read or parsed. FreeAll runs first, so any failure leaves the database empty. hooks_ must be set
// before the call, since it is used without a check.
int CRealDB::LoadVarDB(int language) {
    FreeAll();
    const auto path = ResolveExisting(JoinPath(dir_, "vardb.dat"));
    if (!path) return 11;
    // Opened only to tell an unreadable file (12) from a damaged one (13).
    const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 12;
    ::close(fd);
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(*path, bytes)) return 13;
    VarDbImage img;
    if (ParseVarDb(bytes.data(), bytes.size(), img) != 0) return 13;

    // A first pass counts each kind and sums the name lengths plus one terminator each, so every
    // table and the pool are sized once. Names "A" and "Temp" need a pool of 2 + 5 = 7.
    const size_t n = img.count;
    index_.resize(n);
    size_t pool = 0;
    size_t per[5] = {};
    for (const VarDbRecord& v : img.records) {
        pool += v.name.size() + 1;
        ++per[v.kind];
    }
    discs_.resize(per[kDisc]);
    ints_.resize(per[kInt]);
    reals_.resize(per[kReal]);
    strs_.resize(per[kStr]);
    // The pool is not resized after this, so e.name and the views in byName_ stay valid.
    // Value-initialisation gives every name its zero terminator.
    namePool_.resize(pool);
    size_t next[5] = {};
    size_t at = 0;
    byName_.reserve(n);
    for (size_t j = 0; j < n; ++j) {
        const VarDbRecord& v = img.records[j];
        const uint16_t num = uint16_t(j + 1);
        // Numbers 1 to 9, 16 and 17 are marked as system; 10 to 15 are not.
        const uint16_t sys = (num <= 9 || num == 16 || num == 17) ? 1 : 0;
        VarIndexEntry& e = index_[j];
        e.kind = v.kind;
        // Position in the kind's own table, in number order: kinds Int, Str, Int get 0, 0 and 1.
        e.tableIndex = int32_t(next[v.kind]++);
        std::copy(v.name.begin(), v.name.end(), namePool_.begin() + ptrdiff_t(at));
        e.name = namePool_.data() + at;
        // The first of equal names wins, as a scan in number order finds it.
        byName_.emplace(std::u16string_view(e.name, v.name.size()), int(num));
        at += v.name.size() + 1;
        switch (v.kind) {
            case kDisc: {
                VarRecDiscrete& r = discs_[size_t(e.tableIndex)];
                r.number = num, r.sys = sys, r.commentId = v.commentId, r.keep = v.keep, r.value = uint8_t(v.i);
                break;
            }
            case kInt: {
                VarRecInt& r = ints_[size_t(e.tableIndex)];
                r.number = num, r.sys = sys, r.commentId = v.commentId, r.keep = v.keep;
                r.value = v.i, r.minValue = v.iMin, r.maxValue = v.iMax, r.deadBand = v.iDead;
                break;
            }
            case kReal: {
                VarRecReal& r = reals_[size_t(e.tableIndex)];
                r.number = num, r.sys = sys, r.commentId = v.commentId, r.keep = v.keep;
                r.value = v.r, r.minValue = v.rMin, r.maxValue = v.rMax, r.deadBand = v.rDead;
                break;
            }
            case kStr: {
                VarRecString& r = strs_[size_t(e.tableIndex)];
                r.number = num, r.sys = sys, r.commentId = v.commentId, r.keep = v.keep, r.textId = v.textId;
                // -1 whenever no block was read, so SaveRetainedValue keeps nothing for this
                // string.
                r.keptIndex = v.kept ? v.keptIndex : -1;
                // System strings 7 to 10 are filled after the loop instead.
                if (num > kSysVarCount) SetText(r, v.kept ? UStringView(v.text) : UStringView(LangText(v.textId)));
                break;
            }
            default: break;
        }
    }
    // Created even when the read-write open below fails; fd is then -1.
    kept_ = new KeptFile;
    kept_->count = img.count;
    kept_->keptBlocks = img.keptBlocks;
    kept_->fd = ::open(path->c_str(), O_RDWR | O_CLOEXEC);  // write-protected: values are not kept

    const IClock& c = clock_ ? *clock_ : systemClock_;
    const SYSTEMTIME st = c.LocalTime();
    // Variables 1 to 6 receive the year, month, day, hour, minute and second of one clock reading,
    // and 17 starts at zero.
    SetIntValue(6, 3, st.wSecond, 1);
    SetIntValue(5, 3, st.wMinute, 1);
    SetIntValue(4, 3, st.wHour, 1);
    SetIntValue(3, 3, st.wDay, 1);
    SetIntValue(2, 3, st.wMonth, 1);
    SetIntValue(1, 3, st.wYear, 1);
    SetIntValue(17, 3, 0, 1);
    UString timeText, dateText;
    if (lang_) {
        lang_->FormatSystemTime(timeText, st, fmtLongTime);
        lang_->FormatSystemTime(dateText, st, fmtLongDate);
        // A trailing space of the long date is dropped. Both texts stay empty without a language
        // manager.
        if (!dateText.empty() && dateText.back() == u' ') dateText.pop_back();
    }
    SetStringValue(8, 3, timeText.c_str(), 1);
    SetStringValue(7, 3, dateText.c_str(), 1);
    SetStringValue(9, 3, u"", 1);
    if (const char16_t* code = CLanguageMgr::GetLangCode(language)) {
        VarRecString& r = Str(10);
        SetText(r, code);  // the frame has selected the language already
    }
    // Discrete 14 gives the alarm master switch; 12 and 11 give the frame's alarm and data
    // recording.
    alarmSwitch_ = Disc(14).value;
    hooks_->SetAlarmRecording(Disc(12).value);
    hooks_->SetDataRecording(Disc(11).value);
    return 0;
}

// Needs LoadVarDB to have run, since it writes into index_ and the kind tables. Returns 0, 11 for
// a missing file, 12 for an unreadable one, and 13 for a bad file, link or descriptor. Records
// before a failing one stay applied.
int CRealDB::LoadVarIO() {
    const auto path = ResolveExisting(JoinPath(dir_, "VarIO.dat"));
    if (!path) return 11;
    std::vector<uint8_t> bytes;
    std::string err;
    if (!ReadWholeFile(*path, bytes, &err)) return 12;
    std::vector<VarIORecord> recs;
    if (ParseVarIO(bytes.data(), bytes.size(), recs) != 0) return 13;
    if (com_) com_->SetDescCapacity(int(recs.size()));
    for (const VarIORecord& io : recs) {
        if (io.varIndex == -1) continue;  // an IO variable linked to no dictionary variable
        const int n = io.varIndex + 1;
        // varIndex is 0-based, so 16 means variable 17. Links to system variables or past the
        // count refuse the file.
        if (!Valid(n) || n <= kSysVarCount) return 13;
        // Without com_, every linked record gets -1 and the load fails with 13.
        const int desc = com_ ? com_->AddVarDesc(Kind(n), n, io.hasName ? io.regName.c_str() : nullptr, io.raw) : -1;
        if (desc < 0) return 13;
        // Flag 0x8000 puts the variable on the list that WriteStartValues sends.
        if (io.flags & 0x8000) startList_.push_back(n);
        VarIndexEntry& e = index_[size_t(n - 1)];
        e.ioDesc = desc;
        SetUseFlags(n, kUseIO);
        uint8_t bits = 0;
        if (io.flags & 0x4000) bits |= kIODisable;
        if (io.flags & 0x1000) bits |= kForceRead;
        if (io.flags & 0x2000) bits |= kForceWrite;
        *IoBits(n) = bits;
        if (Kind(n) == kInt) {
            VarRecInt& r = Int(n);
            // Integer raw bounds come from doubles and are saturated to the int32 range.
            r.minRaw = SaturateInt32(io.minRaw), r.maxRaw = SaturateInt32(io.maxRaw), r.conv = io.conv;
        } else if (Kind(n) == kReal) {
            VarRecReal& r = Real(n);
            r.minRaw = io.minRaw, r.maxRaw = io.maxRaw, r.conv = io.conv;
        }
        Stored(n);
    }
    return 0;
}

// Sends each listed variable through com_ once, then clears the list, so a second call sends
// nothing. Without com_, the list is dropped unsent.
void CRealDB::WriteStartValues() {
    for (int n : startList_)
        if (com_) com_->WriteVar(n);
    startList_.clear();
}

// Writes nothing unless the file is open for writing and n is a valid number within the count the
// file was read with. Only the value field is written, never the limits.
void CRealDB::SaveRetainedValue(int n) {
    if (!kept_ || kept_->fd < 0 || n < kSysVarCount || !Valid(n) || uint32_t(n) > kept_->count) return;
    const off_t rec = off_t(kVarDbRecord) * n;
    bool ok = false;
    switch (Kind(n)) {
        case kDisc: {
            // Two bytes, value then zero: the 16-bit word whose low byte ParseVarDb reads.
            const uint8_t v[2] = {Disc(n).value, 0};
            ok = PWriteAll(kept_->fd, v, 2, rec + 76);
            break;
        }
        // Values are written in host byte order, 4 bytes for an integer and 8 for a real.
        case kInt: ok = PWriteAll(kept_->fd, &Int(n).value, 4, rec + 76); break;
        case kReal: ok = PWriteAll(kept_->fd, &Real(n).value, 8, rec + 76); break;
        case kStr: {
            const VarRecString& r = Str(n);
            // Only a block the file has: a string without one keeps nothing.
            if (r.keptIndex < 0 || uint32_t(r.keptIndex) >= kept_->keptBlocks) return;
            // The same place ParseVarDb reads from: with a count of 20 and index 2, the block
            // starts after the header, 20 records and 2 blocks.
            const off_t at = off_t(kVarDbHeader) + off_t(kVarDbRecord) * kept_->count +
                             off_t(kVarDbKeptBlock) * r.keptIndex;
            // The whole fixed text buffer is written, not only the text up to its terminator.
            ok = PWriteAll(kept_->fd, r.text, sizeof r.text, at);
            break;
        }
        default: return;
    }
    // Only completed writes are counted; a failed write is neither counted nor reported.
    if (ok) ++retainedWrites_;
}

}  // namespace nd::rt
