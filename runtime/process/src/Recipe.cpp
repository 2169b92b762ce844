/*
 * Keeps binary recipe tables in memory and moves item values between them and the process
 * database. Every public operation first calls Open, which returns a cached table from tables_ or
 * reads the file once, so the file and its variable list stay fixed while the table is cached.
 * LoadItem copies one item's stored values into database variables. SaveItem, InsertItem and
 * DeleteItem change the table in memory and then call WriteTable. When t.current names one item,
 * WriteTable patches only that item's value bytes; otherwise it rewrites the whole item section.
 * Failures go to log_ as text with the file and item names.
 */
#include "nd/process/Recipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "nd/files.h"
#include "nd/numtext.h"
#include "nd/process/RealDB.h"

namespace nd::rt {

namespace {

// Each item record starts with a 256-byte name field, which holds 128 UTF-16 units; the item's
// values follow it.
constexpr size_t kNameBytes = 256;
// Each variable header is 68 bytes: a 32-unit name in the first 64 bytes, then a 4-byte type at
// offset 64.
constexpr size_t kVarRecord = 68;
constexpr int32_t kMaxVars = 65535;

// Type 4 is a 128-unit text field, type 3 a double and types 1 and 2 are 4-byte ints. For example,
// variables of types 1, 3 and 4 take 4+8+256 = 268 value bytes, so each record is 524 bytes.
size_t ValueSize(uint16_t type) { return type == 4 ? 256 : type == 3 ? 8 : 4; }

// This table is indexed by message number minus 156, so Missing must only be called with 156, 157
// or 158.
const char16_t* const kMissing[] = {
    u"删除配方失败，配方文件\"%s\"中无\"%s\"配方项！",  // 156
    u"加载配方失败，配方文件\"%s\"中无\"%s\"配方项！",  // 157
    u"保存配方失败，配方文件\"%s\"中无\"%s\"配方项！",  // 158
};

// Searches in order and ignores case, so when names repeat the first match wins; returns -1 when
// there is no match.
int Find(const RecipeTable& t, const UString& item) {
    for (size_t i = 0; i < t.names.size(); ++i)
        if (EqualsNoCase(t.names[i], item)) return int(i);
    return -1;
}

// Reads at most units-1 code units and stops at the first zero. memcpy lets the field sit at any
// alignment, and values are taken in host byte order.
UString FixedText(const uint8_t* p, size_t units) {
    UString s;
    for (size_t i = 0; i + 1 < units; ++i) {  // the last unit is always the end
        char16_t c;
        std::memcpy(&c, p + 2 * i, 2);
        if (!c) break;
        s += c;
    }
    return s;
}

// Zero-fills the whole field, then copies at most units-1 units, so the last unit stays zero and
// longer text is cut off. units must be at least 1.
void PutFixedText(uint8_t* p, UStringView s, size_t units) {
    std::memset(p, 0, units * 2);
    std::memcpy(p, s.data(), std::min(s.size(), units - 1) * 2);
}

// pwrite may write only part of the buffer, so the loop continues from where it stopped. A zero or
// failed write ends the loop with false. The file offset is not moved.
bool WriteAll(int fd, const std::vector<uint8_t>& b, off_t at) {
    size_t done = 0;
    while (done < b.size()) {
        const ssize_t n = pwrite(fd, b.data() + done, b.size() - done, at + off_t(done));
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

}  // namespace

// Adds ".rcp" only when the trimmed name has no dot: " mix " becomes "mix.rcp" and "a.b" is kept
// as is. An empty result means the name was rejected, and Open treats that as a failure.
UString RecipeFileName(const UString& requested) {
    UString name = Trim(requested);
    if (name.empty() || name.find(u'.') == UString::npos) name += u".rcp";
    // Names stay inside the data folder: no separators, no parent steps.
    if (name.find(u'/') != UString::npos || name.find(u'\\') != UString::npos || name.find(u"..") != UString::npos ||
        name.find(u':') != UString::npos)
        return {};
    return name;
}

// File layout: magic, variable count, the variable headers, item count, record size, then the item
// records. Each step checks the bytes left before reading, so a truncated file fails. A variable
// that FindVarByName does not know (result 0) fails the whole read. Entries are appended to t.
bool CRecipe::Read(const std::string& path, RecipeTable& t) {
    std::vector<uint8_t> b;
    if (!ReadWholeFile(path, b)) return false;
    ++reads_;
    size_t pos = 0;
    auto i32 = [&](int32_t& v) {
        if (b.size() - pos < 4) return false;
        std::memcpy(&v, b.data() + pos, 4);
        pos += 4;
        return true;
    };
    int32_t magic, count;
    if (!i32(magic) || !i32(count) || count < 0 || count > kMaxVars) return false;
    // Dividing instead of multiplying count by 68 avoids overflow.
    if ((b.size() - pos) / kVarRecord < size_t(count)) return false;
    size_t valueBytes = 0;
    for (int32_t i = 0; i < count; ++i, pos += kVarRecord) {
        const UString name = FixedText(b.data() + pos, 32);
        uint32_t type;
        std::memcpy(&type, b.data() + pos + 64, 4);
        const int n = db_.FindVarByName(name);
        if (n == 0 || type < 1 || type > 4) return false;
        t.vars.push_back({uint16_t(n), uint16_t(type)});
        valueBytes += ValueSize(uint16_t(type));
    }
    int32_t items, recSize;
    if (!i32(items) || !i32(recSize) || items < 0) return false;
    // Any other record size would read past each item's values.
    if (size_t(recSize) != kNameBytes + valueBytes) return false;
    t.recordSize = recSize;
    // WriteTable uses firstItem - 8 to reach the item count that comes before the records.
    t.firstItem = int64_t(pos);
    if ((b.size() - pos) / size_t(recSize) < size_t(items)) return false;
    for (int32_t i = 0; i < items; ++i, pos += size_t(recSize)) {
        t.names.push_back(FixedText(b.data() + pos, 128));
        t.values.emplace_back(b.begin() + long(pos + kNameBytes), b.begin() + long(pos + size_t(recSize)));
    }
    // No item is selected after a read, so the first WriteTable call rewrites the whole item
    // section.
    t.current = -1;
    return true;
}

// Pointers into the std::list stay valid through splice and push_front. A cache hit moves the
// table to the front and returns it without reading the file again.
RecipeTable* CRecipe::Open(const UString& file) {
    const UString name = RecipeFileName(file);
    if (name.empty()) {
        Failed(u"打开配方文件失败！", file);  // 150: a name outside the data folder
        return nullptr;
    }
    for (auto it = tables_.begin(); it != tables_.end(); ++it)
        if (EqualsNoCase(it->fileName, name)) {
            tables_.splice(tables_.begin(), tables_, it);
            return &tables_.front();
        }
    const auto path = ResolveExisting(dir_ + ToUtf8(name));
    RecipeTable t;
    t.fileName = name;
    if (!path || !Read(*path, t)) {
        Failed(u"打开配方文件失败！", name);  // 150
        return nullptr;
    }
    t.path = *path;
    tables_.push_front(std::move(t));
    return &tables_.front();
}

int CRecipe::OpenTable(const UString& file) { return Open(file) ? 1 : 0; }

int CRecipe::WriteTable(RecipeTable& t) {
    const int fd = open(t.path.c_str(), O_RDWR | O_CLOEXEC);  // no creation
    const auto write = [&]() -> bool {
        if (fd < 0) return false;
        // With an item selected, only its value bytes are written, skipping the name. With
        // firstItem 100, recordSize 524 and current 2, the write starts at 100+1048+256 = 1404.
        if (t.current >= 0 && size_t(t.current) < t.values.size())
            return WriteAll(fd, t.values[size_t(t.current)],
                            off_t(t.firstItem + int64_t(t.current) * t.recordSize + 256));
        // Otherwise the file is cut back to the item count, and the count, record size and every
        // item are written again. This covers inserts and deletes that change the file's length.
        // The variable headers are left unchanged.
        if (ftruncate(fd, off_t(t.firstItem - 8)) != 0) return false;
        std::vector<uint8_t> out(8);
        const int32_t count = int32_t(t.names.size());
        std::memcpy(out.data(), &count, 4);
        std::memcpy(out.data() + 4, &t.recordSize, 4);
        for (size_t i = 0; i < t.names.size(); ++i) {
            const size_t at = out.size();
            out.resize(at + kNameBytes);
            PutFixedText(out.data() + at, t.names[i], 128);
            out.insert(out.end(), t.values[i].begin(), t.values[i].end());
        }
        return WriteAll(fd, out, off_t(t.firstItem - 8));
    };
    bool ok = write();
    if (fd >= 0 && close(fd) != 0) ok = false;
    if (!ok) Failed(u"保存配方文件失败！", t.fileName);  // 155
    // Returns 0 whether or not the write succeeded; a failure shows only in the log.
    return 0;
}

// Builds a value block in the same order and sizes as the file's variables, reading attribute 3 of
// each. By Read's check its length equals recordSize - 256.
std::vector<uint8_t> CRecipe::CurrentValues(const RecipeTable& t) const {
    std::vector<uint8_t> v;
    v.reserve(size_t(t.recordSize) - kNameBytes);
    for (const RecipeTable::Var& var : t.vars) {
        const size_t at = v.size();
        v.resize(at + ValueSize(var.type));
        uint8_t* p = v.data() + at;
        switch (var.type) {
            case 1: { const int32_t x = db_.GetBoolAttr(var.number, 3); std::memcpy(p, &x, 4); break; }
            case 2: { const int32_t x = db_.GetIntAttr(var.number, 3); std::memcpy(p, &x, 4); break; }
            case 3: { const double x = db_.GetRealAttr(var.number, 3); std::memcpy(p, &x, 8); break; }
            default: PutFixedText(p, db_.GetStringAttr(var.number, 3), 128); break;
        }
    }
    return v;
}

// A table that cannot be read or written is logged with its file name: the operator's
// action did not happen, and the script's result alone does not say so.
void CRecipe::Failed(const char16_t* text, const UString& file) {
    if (log_) log_(UString(text) + file, 4);
}

// text must be 156 to 158, because it indexes kMissing.
void CRecipe::Missing(int text, const UString& file, const UString& item) {
    if (log_) log_(CrtFormat(kMissing[text - 156], file.c_str(), item.c_str()), 5);
}

// Writes each stored value to its variable in header order, moving p forward by that variable's
// size. It then selects the item, so a later save can patch just this record. Nothing is written
// to disk.
int CRecipe::LoadItem(const UString& file, const UString& item) {
    RecipeTable* t = Open(file);
    if (!t) return 0;
    const int i = Find(*t, Trim(item));
    if (i < 0) {
        Missing(157, Trim(file), Trim(item));
        return 0;
    }
    const uint8_t* p = t->values[size_t(i)].data();
    for (const RecipeTable::Var& var : t->vars) {
        int32_t x;
        double d;
        switch (var.type) {
            case 1: std::memcpy(&x, p, 4); db_.SetDiscreteValue(var.number, 3, x, 0); break;
            case 2: std::memcpy(&x, p, 4); db_.SetIntValue(var.number, 3, x, 0); break;
            case 3: std::memcpy(&d, p, 8); db_.SetRealValue(var.number, 3, d, 0); break;
            default: db_.SetStringValue(var.number, 3, FixedText(p, 128).c_str(), 0); break;
        }
        p += ValueSize(var.type);
    }
    t->current = i;
    return 1;
}

int CRecipe::SaveItem(const UString& file, const UString& item) {
    RecipeTable* t = Open(file);
    if (!t) return 0;
    const UString name = Trim(item);
    // An empty item name saves no database values; it only rewrites the whole table from memory.
    if (name.empty()) {
        t->current = -1;
        return WriteTable(*t);
    }
    const int i = Find(*t, name);
    if (i < 0) {
        Missing(158, Trim(file), name);
        return 0;
    }
    // Captures the current database values into the item; with current set, WriteTable writes only
    // this record.
    t->values[size_t(i)] = CurrentValues(*t);
    t->current = i;
    return WriteTable(*t);
}

int CRecipe::DeleteItem(const UString& file, const UString& item) {
    RecipeTable* t = Open(file);
    if (!t) return 0;
    const int i = Find(*t, Trim(item));
    if (i < 0) {
        Missing(156, Trim(file), Trim(item));
        return 0;
    }
    // Names and values are erased at the same index, so they stay paired.
    t->names.erase(t->names.begin() + i);
    t->values.erase(t->values.begin() + i);
    t->current = -1;
    return WriteTable(*t);
}

int CRecipe::InsertItem(const UString& file, const UString& item, const UString& before) {
    RecipeTable* t = Open(file);
    if (!t) return 0;
    UString name = Trim(item);
    // Cut to 127 units so the name fits its field with an end marker.
    if (name.size() > 127) name.resize(127);
    // An empty name or one already present (ignoring case) returns 0 and logs nothing.
    if (name.empty() || Find(*t, name) >= 0) return 0;
    int at = Find(*t, Trim(before));
    // If before is missing or not found, the item is appended at the end.
    if (at < 0) at = int(t->names.size());
    t->names.insert(t->names.begin() + at, name);
    t->values.insert(t->values.begin() + at, CurrentValues(*t));
    t->current = -1;
    return WriteTable(*t);
}

// An unknown name gives the first item. The last item stays last, with no wrap. An empty table
// leaves name unchanged and still returns 1.
int CRecipe::NextItemName(const UString& file, UString& name) {
    RecipeTable* t = Open(file);
    if (!t) return 0;
    if (t->names.empty()) return 1;
    const int i = Find(*t, Trim(name));
    if (i < 0) name = t->names.front();
    else if (size_t(i) + 1 < t->names.size()) name = t->names[size_t(i) + 1];
    return 1;
}

// An unknown name gives the last item. The first item stays first. An empty table leaves name
// unchanged.
int CRecipe::PrevItemName(const UString& file, UString& name) {
    RecipeTable* t = Open(file);
    if (!t) return 0;
    if (t->names.empty()) return 1;
    const int i = Find(*t, Trim(name));
    if (i < 0) name = t->names.back();
    else if (i > 0) name = t->names[size_t(i) - 1];
    return 1;
}

// Names are sorted by plain code-unit order, which is case-sensitive. name stays empty unless
// select_ returns true. The result is 1 even when nothing is chosen.
int CRecipe::SelectItemName(const UString& file, UString& name, const UString& caption) {
    name.clear();
    RecipeTable* t = Open(file);
    if (!t) return 0;
    std::vector<UString> sorted = t->names;
    std::sort(sorted.begin(), sorted.end());
    UString chosen;
    if (select_ && select_(sorted, caption, chosen)) name = chosen;
    return 1;
}

}  // namespace nd::rt
