/*
 * Keeps the project's multi-language string table as a grid of text cells: header rows, then one
 * row per string with fixed columns (id, original text, flags, use count, previous id, info)
 * followed by one column per used language in ascending language order. Init loads the table from
 * a binary grid file or, failing that, a CSV file; Save writes both. A compile pass runs
 * CompileBegin, one RegisterString per string found, then CompileEnd: begin copies the table into
 * a work grid and indexes old ids and texts, each registration reuses or adds a row, and end drops
 * unused rows, sorts by id, saves, fills the display grid and writes a compiled binary table. The
 * display grid is an editable view whose translations and no-merge flags ApplyDisplayGrid copies
 * back by id.
 */
#include "nd/shell/LanguageMgr.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "nd/bytes.h"
#include "nd/codepage.h"
#include "nd/files.h"
#include "nd/numtext.h"
#include "nd/shell/PrjOptions.h"
#include "nd/shell/convert.h"
#include "nd/ui/msgbox.h"

namespace nd::shell {

namespace {

constexpr char16_t kGridMagic[] = u"NDMLGRID";  // 8 units, stored as ASCII bytes
constexpr uint32_t kGridVersion = 1;
constexpr int kLangTitleCols = lcFirstLang;
// Default titles of the fixed columns, used by CompileBegin only for header cells left empty.
constexpr const char16_t* kTitles[kLangTitleCols] = {
    u"ID", u"原始字符串", u"Flag", u"禁止合并", u"使用数目", u"BAKSID", u"Rsv1", u"Rsv2", u"Rsv3", u"信息"};

// Zero-pads to nine digits, e.g. 5 becomes 000000005, so the text sort in CompileEnd orders ids
// numerically; 0x1FFFFFFF is 536870911, still nine digits.
UString IdText(int32_t id) { return CrtFormat(u"%09d", id); }

// An integer cell; empty counts as 0, anything else that is no integer raises.
int32_t CellInt(const UString& s) { return s.empty() ? 0 : StrToIntChecked(s); }

// Unlike CellInt, text that is no integer gives 0 here instead of raising.
int32_t IdOf(const UString& s) {
    auto v = TextToInt(s);
    return v ? *v : 0;
}

// Bit i of the mask stands for language number i, listed ascending: mask 0b101 gives {0, 2}; bits
// at or above kLangCount are ignored.
std::vector<int> UsedNumbers(int32_t mask) {
    std::vector<int> out;
    for (int i = 0; i < kLangCount; ++i)
        if (uint32_t(mask) & (1u << i)) out.push_back(i);
    return out;
}

// Only grows the grid, never shrinks it, so extra columns or rows already present survive.
void EnsureShape(TStrGrid& g, int langs) {
    const int cols = std::max(g.ColCount(), lcFirstLang + langs);
    const int rows = std::max(g.RowCount(), kFirstStringRow);
    if (cols != g.ColCount() || rows != g.RowCount()) g.SetSize(rows, cols);
}

UString DecodeCsv(std::span<const uint8_t> b) {
    // A FE FF mark means big-endian UTF-16, decoded here; a trailing odd byte is dropped by the i
    // + 1 bound.
    if (b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        UString s;
        s.reserve(b.size() / 2);
        for (size_t i = 2; i + 1 < b.size(); i += 2) s.push_back(char16_t((b[i] << 8) | b[i + 1]));
        return s;
    }
    return DecodeText(b);  // UTF-16LE or UTF-8 by their marks, else GBK
}

bool NeedsQuotes(const UString& f) {
    if (f.empty()) return false;
    // Leading or trailing blanks are quoted as well as the characters that would split or break a
    // field.
    if (f.front() == u' ' || f.back() == u' ') return true;
    return f.find_first_of(u",\"\r\n") != UString::npos;
}

}  // namespace

// Index equals language number; the last entry is empty.
const std::array<TLangTableItem, 31>& LangTable() {
    static const std::array<TLangTableItem, 31> t = {{
        {0, 0x0804, u"CHS", u"中文(简体)", u"Chinese(Simplified)"},
        {1, 0x0404, u"CHT", u"中文(繁體)", u"Chinese(Traditional)"},
        {2, 0x0409, u"EN", u"英语", u"English"},
        {3, 0x040C, u"FR", u"法语", u"French"},
        {4, 0x0407, u"DE", u"德语", u"German"},
        {5, 0x0419, u"RU", u"俄语", u"Russian"},
        {6, 0x0411, u"JA", u"日语", u"Japanese"},
        {7, 0x0412, u"KO", u"韩语", u"Korean"},
        {8, 0x3801, u"AR", u"阿拉伯语", u"Arabic"},
        {9, 0x0405, u"CS", u"捷克语", u"Czech"},
        {10, 0x0406, u"DA", u"丹麦语", u"Danish"},
        {11, 0x0408, u"EL", u"希腊语", u"Greek"},
        {12, 0x0C0A, u"ES", u"西班牙语", u"Spanish"},
        {13, 0x040B, u"FI", u"芬兰语", u"Finnish"},
        {14, 0x040D, u"HE", u"希伯来语", u"Hebrew"},
        {15, 0x040E, u"HU", u"匈牙利语", u"Hungarian"},
        {16, 0x0410, u"IT", u"意大利语", u"Italian"},
        {17, 0x0413, u"NL", u"荷兰语", u"Dutch"},
        {18, 0x0414, u"NO", u"挪威语", u"Norwegian"},
        {19, 0x0415, u"PL", u"波兰语", u"Polish"},
        {20, 0x0816, u"PT", u"葡萄牙语", u"Portuguese"},
        {21, 0x041D, u"SV", u"瑞典语", u"Swedish"},
        {22, 0x041F, u"TR", u"土耳其语", u"Turkish"},
        {23, 0x0800, u"U1", u"用户自定义1", u"USER1"},
        {24, 0x0800, u"U2", u"用户自定义2", u"USER2"},
        {25, 0x0800, u"U3", u"用户自定义3", u"USER3"},
        {26, 0x0800, u"U4", u"用户自定义4", u"USER4"},
        {27, 0x0800, u"U5", u"用户自定义5", u"USER5"},
        {28, 0x0800, u"U6", u"用户自定义6", u"USER6"},
        {29, 0x0800, u"U7", u"用户自定义7", u"USER7"},
        {30, 0, u"", u"", u""},
    }};
    return t;
}

// Outside 0..kLangCount-1 gives an empty string; 2 gives EN-英语.
UString LangDisplayName(int number) {
    if (number < 0 || number >= kLangCount) return {};
    const TLangTableItem& l = LangTable()[size_t(number)];
    return UString(l.Code) + u"-" + l.NativeName;
}

bool IsTranslatableText(UStringView text) {
    const UString t = Trim(text);
    if (t.empty()) return false;
    // After trimming, at least one character outside digits, '-' and '.' is needed: -3.5 is not
    // translatable, v2 is.
    return t.find_first_not_of(u"0123456789-.") != UString::npos;
}

// ---- TStrGrid ----

void TStrGrid::SetSize(int rows, int cols) {
    // Negative sizes clamp to zero; resize keeps the cells that still fit.
    cols_ = std::max(cols, 0);
    cells_.resize(size_t(std::max(rows, 0)));
    for (auto& r : cells_) r.resize(size_t(cols_));
}

void TStrGrid::InsertCol(int col) {
    ++cols_;
    // A position past a row's end appends the new empty cell there.
    for (auto& r : cells_) r.insert(r.begin() + std::min<size_t>(size_t(col), r.size()), UString());
}

void TStrGrid::DeleteCol(int col) {
    // An out-of-range column is ignored, leaving the count unchanged.
    if (col < 0 || col >= cols_) return;
    --cols_;
    for (auto& r : cells_) r.erase(r.begin() + col);
}

// ---- files ----

std::vector<uint8_t> GridFileBytes(const TStrGrid& g) {
    // Layout: the 8 magic bytes, version, row count, column count, then each cell row by row as a
    // 32-bit length in UTF-16 units and its units.
    ByteWriter w;
    for (int i = 0; i < 8; ++i) w.U8(uint8_t(kGridMagic[i]));
    w.U32(kGridVersion);
    w.U32(uint32_t(g.RowCount()));
    w.U32(uint32_t(g.ColCount()));
    for (const auto& row : g.Rows())
        for (const UString& c : row) {
            w.U32(uint32_t(c.size()));
            w.Utf16(c, false);
        }
    return w.take();
}

bool ParseGridFile(std::span<const uint8_t> bytes, TStrGrid& g) {
    ByteReader r(bytes);
    for (int i = 0; i < 8; ++i)
        if (r.U8() != uint8_t(kGridMagic[i])) return false;
    if (r.U32() != kGridVersion) return false;
    const uint64_t rows = r.U32(), cols = r.U32();
    if (!r.ok()) return false;
    // Each cell takes at least its 4-byte length: a count the file cannot hold is damage.
    if (rows * cols > r.remaining() / 4 || (rows > 0 && cols == 0 && rows > r.remaining())) return false;
    TStrGrid out;
    out.SetSize(int(rows), int(cols));
    for (auto& row : out.Rows())
        for (UString& c : row) {
            const uint32_t n = r.U32();
            // Each unit takes 2 bytes, so a length above half the remaining bytes cannot be backed
            // by the file.
            if (!r.ok() || n > r.remaining() / 2) return false;
            c = r.Utf16(n);
        }
    // Trailing bytes after the last cell also count as damage.
    if (!r.ok() || r.remaining() != 0) return false;
    g = std::move(out);
    return true;
}

// Fields are joined by commas and rows end in CRLF; a field needing quotes is wrapped and its
// quotes doubled, so say "hi" becomes "say ""hi""". The text is stored as UTF-8 after the EF BB BF
// mark.
std::vector<uint8_t> CsvFileBytes(const TStrGrid& g) {
    UString text;
    for (const auto& row : g.Rows()) {
        for (size_t c = 0; c < row.size(); ++c) {
            if (c) text += u',';
            const UString& f = row[c];
            if (!NeedsQuotes(f)) {
                text += f;
                continue;
            }
            text += u'"';
            for (char16_t ch : f) {
                if (ch == u'"') text += u'"';
                text += ch;
            }
            text += u'"';
        }
        text += u"\r\n";
    }
    const std::string u8 = ToUtf8(text);
    std::vector<uint8_t> out(u8.size() + 3);
    out[0] = 0xEF, out[1] = 0xBB, out[2] = 0xBF;
    std::memcpy(out.data() + 3, u8.data(), u8.size());
    return out;
}

// A quote only opens a quoted field when nothing has been read into the field yet; inside quotes a
// doubled quote gives one quote and commas and line ends are kept. CRLF, lone CR and lone LF each
// end a row, and rows are padded to the widest one: a,b CRLF c gives rows [a,b] and [c,""].
void ParseCsvText(UStringView text, TStrGrid& g) {
    std::vector<std::vector<UString>> rows;
    std::vector<UString> row;
    UString field;
    bool quoted = false, rowOpen = false;
    size_t width = 0;
    auto endField = [&] {
        row.push_back(std::move(field));
        field.clear();
    };
    auto endRow = [&] {
        endField();
        width = std::max(width, row.size());
        rows.push_back(std::move(row));
        row.clear();
        rowOpen = false;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i];
        if (quoted) {
            if (ch == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += ch;
            }
            continue;
        }
        // A quote in the middle of a field is kept as an ordinary character.
        if (ch == u'"' && field.empty()) {
            quoted = rowOpen = true;
        } else if (ch == u',') {
            endField();
            rowOpen = true;
        } else if (ch == u'\r' || ch == u'\n') {
            if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            endRow();
        } else {
            field += ch;
            rowOpen = true;
        }
    }
    // Keeps a last row with no line end; text ending in a line end adds no extra empty row.
    if (rowOpen || !field.empty() || !row.empty()) endRow();
    TStrGrid out;
    out.SetSize(0, int(width));
    for (auto& r : rows) {
        r.resize(width);
        out.Rows().push_back(std::move(r));
    }
    g = std::move(out);
}

void ParseCsvFile(std::span<const uint8_t> bytes, TStrGrid& g) { ParseCsvText(DecodeCsv(bytes), g); }

std::vector<uint8_t> CompiledTableBytes(const TStrGrid& g, int32_t usedMask) {
    const int n = std::max(g.RowCount() - kFirstStringRow, 0);
    // No strings or no used language yields an empty result, and CompileEnd then writes no file.
    const int l = std::popcount(uint32_t(usedMask) & ((1u << kLangCount) - 1));
    if (n < 1 || l < 1) return {};
    ByteWriter w;
    w.U32(uint32_t(n));
    w.U32(0);  // total size, patched below
    w.U32(uint32_t(l));
    w.U32(uint32_t(usedMask));
    // Header: string count, total size, language count, mask, then one block offset per language.
    const size_t offsets = w.size();
    w.Zeros(size_t(l) * 4);
    for (int k = 0; k < l; ++k) {
        // The k-th used language is read from the k-th language column, which relies on the column
        // order that WriteLangTitles and SetUsedLang keep.
        const int col = lcFirstLang + k;
        const size_t blockAt = w.size();
        w.PatchU32(offsets + size_t(k) * 4, uint32_t(blockAt));
        w.U32(0);  // block size, patched below
        uint32_t textBytes = 0;
        std::vector<const UString*> texts;
        texts.reserve(size_t(n));
        for (int r = 0; r < n; ++r) {
            const auto& row = g.Rows()[size_t(r + kFirstStringRow)];
            // A missing or empty translation falls back to the original text.
            const UString* t = col < int(row.size()) && !row[size_t(col)].empty() ? &row[size_t(col)] : &row[lcText];
            texts.push_back(t);
            w.U32(uint32_t(IdOf(row[lcID])) & 0xFFFFFF);
            // Entries are 12 bytes each, so text offsets count from just after the block-size
            // field: with n 2 and texts ab and c, the entries hold offset 24 length 3, then offset
            // 30 length 2.
            w.U32(textBytes + uint32_t(n) * 12);
            w.U32(uint32_t(t->size() + 1));
            textBytes += uint32_t(t->size() + 1) * 2;
        }
        for (const UString* t : texts) w.Utf16(*t, true);
        w.PatchU32(blockAt, uint32_t(w.size() - blockAt));
    }
    // The total size lives at byte 4, right after the string count.
    w.PatchU32(4, uint32_t(w.size()));
    return w.take();
}

// ---- TLanguageMgr ----

void TLanguageMgr::Bind(TMultiLangOpt* opt, std::string prjDir) {
    // Must come before Init, which returns false without options.
    opt_ = opt;
    dir_ = std::move(prjDir);
}

void TLanguageMgr::ResetTable() {
    table_.Clear();
    // An empty skeleton of 4 rows and 2 columns; EnsureShape and the title writers grow it as
    // needed.
    table_.SetSize(4, 2);
}

bool TLanguageMgr::Init() {
    displayFilled_ = false;
    updates_ = 0;
    loaded_ = false;
    compiling_ = false;
    // Any of the three settings at -1 also fails, leaving the table as it was.
    if (!opt_ || opt_->UsedLang == -1 || opt_->DevDefLang == -1 || opt_->RunDefLang == -1) return false;
    BeginUpdate();
    ResetTable();
    std::vector<uint8_t> bytes;
    bool done = false, damaged = false;
    if (FileExists(GridPath())) {
        // The binary grid is preferred; a damaged one is reported and the CSV is tried next.
        done = ReadWholeFile(GridPath(), bytes) && ParseGridFile(bytes, table_);
        if (!done) ui::ShowError(CrtFormat(u"文件错误:[%s]", FromUtf8(GridPath()).c_str()));
        damaged = !done;
    }
    if (!done && FileExists(CsvPath())) {
        done = ReadWholeFile(CsvPath(), bytes);
        if (done) ParseCsvFile(bytes, table_);
        // A CSV with no rows falls back to the empty skeleton.
        if (table_.RowCount() == 0) ResetTable();
        damaged = !done;
    }
    EndUpdate();
    base_ = 0x1000000;
    // A damaged file with nothing to replace it: the table is not loaded, so the files stay.
    loaded_ = !damaged;
    return true;
}

void TLanguageMgr::Clear() {
    ResetTable();
    work_.Clear();
    display_.Clear();
    byPrevId_.clear();
    byText_.clear();
    loaded_ = compiling_ = displayFilled_ = false;
}

bool TLanguageMgr::Save() {
    if (!loaded_) return true;  // nothing read, so nothing of the files may be replaced
    bool ok = WriteWholeFile(ResolveForCreate(GridPath()), GridFileBytes(table_));
    // The CSV is written even when the grid write fails; ok is true only when both succeed.
    ok = WriteWholeFile(ResolveForCreate(CsvPath()), CsvFileBytes(table_)) && ok;
    return ok;
}

int TLanguageMgr::GetUsedLang() const { return opt_ ? opt_->UsedLang : 0; }
int TLanguageMgr::GetDevDefLang() const { return opt_ ? opt_->DevDefLang : 0; }
int TLanguageMgr::GetRunDefLang() const { return opt_ ? opt_->RunDefLang : 0; }
void TLanguageMgr::SetDevDefLang(int n) {
    // Writes only when the value differs.
    if (opt_ && opt_->DevDefLang != n) opt_->DevDefLang = n;
}
void TLanguageMgr::SetRunDefLang(int n) {
    if (opt_ && opt_->RunDefLang != n) opt_->RunDefLang = n;
}
bool TLanguageMgr::IsLangUsed(int n) const {
    return n >= 0 && n < kLangCount && (uint32_t(GetUsedLang()) & (1u << n)) != 0;
}

// For each used language, in ascending order, row 0 gets its display name and row 1 its code.
void TLanguageMgr::WriteLangTitles(TStrGrid& g) const {
    const std::vector<int> used = UsedNumbers(GetUsedLang());
    EnsureShape(g, int(used.size()));
    for (size_t k = 0; k < used.size(); ++k) {
        g.Cell(0, lcFirstLang + int(k)) = LangDisplayName(used[k]);
        g.Cell(1, lcFirstLang + int(k)) = LangTable()[size_t(used[k])].Code;
    }
}

void TLanguageMgr::SetUsedLang(int mask) {
    if (!opt_ || mask == opt_->UsedLang) return;
    // An empty mask becomes language 0 alone.
    if (mask == 0) mask = 1;
    if (mask == opt_->UsedLang) return;
    BeginUpdate();
    // Makes sure the columns of the old languages exist before any is deleted.
    EnsureShape(table_, std::popcount(uint32_t(opt_->UsedLang)));
    int cursor = lcFirstLang;
    // Walks the bits with cursor at the next language column: kept advances it, dropped deletes at
    // it without advancing, added inserts there. Old 0b011 to new 0b110 deletes language 0, keeps
    // 1 and inserts 2 after it.
    for (int i = 0; i < kLangCount; ++i) {
        const bool before = (uint32_t(opt_->UsedLang) & (1u << i)) != 0;
        const bool after = (uint32_t(mask) & (1u << i)) != 0;
        if (before && after) {
            ++cursor;
        } else if (before) {
            table_.DeleteCol(cursor);
        } else if (after) {
            // Grows the grid so the insert at the cursor appends a column instead of going past
            // the end.
            if (cursor > table_.ColCount()) table_.SetSize(table_.RowCount(), cursor);
            table_.InsertCol(cursor);
            table_.Cell(0, cursor) = LangDisplayName(i);
            table_.Cell(1, cursor) = LangTable()[size_t(i)].Code;
            ++cursor;
        }
    }
    opt_->UsedLang = mask;
    WriteLangTitles(table_);
    EndUpdate();
    // Does nothing on disk when the table was never loaded.
    Save();
}

void TLanguageMgr::CompileBegin() {
    BeginUpdate();
    // Work goes on a copy, so table_ keeps the last result until CompileEnd.
    work_ = table_;
    WriteLangTitles(work_);
    for (int c = 0; c < lcFirstLang; ++c)
        if (work_.Cell(0, c).empty()) work_.Cell(0, c) = UString(kTitles[c]);
    byPrevId_.clear();
    byText_.clear();
    auto& rows = work_.Rows();
    // Each string row starts with use count 0 and its id moved into the previous-id column; rows
    // no registration claims again keep count 0 and CompileEnd drops them.
    for (size_t r = kFirstStringRow; r < rows.size(); ++r) {
        auto& row = rows[r];
        row[lcUseCount].assign(1, u'0');  // assign(): GCC 12 misreads a literal here (-Wrestrict)
        row[lcPrevId] = std::move(row[lcID]);
        row[lcID].clear();
        row[lcInfo].clear();
        if (const int32_t prev = IdOf(row[lcPrevId])) byPrevId_.emplace(prev, int(r));
        byText_[row[lcText]].push_back(int(r));
    }
    given_ = 0;
    base_ += 0x1000000;
    // Keeps base_ at most 0x1FFFFFFF: from Init's 0x1000000 the sum 0x2000000 is over it and falls
    // back to 0x1000000.
    if (base_ > 0x1FFFFFFFu) base_ = 0x1000000;
    work_.Cell(1, lcID).clear();
    compiling_ = true;
}

// Appends a row with a fresh id, flag N, use count 1 and previous id 0; inheritFrom copies the
// translation cells of an earlier row so existing translations carry over. Returns the row index,
// with the id in the out parameter.
int TLanguageMgr::NewRow(int32_t& id, const UString& text, const UString& owner, int inheritFrom,
                         const UString& noMerge) {
    work_.AppendRow();
    const int r = work_.RowCount() - 1;
    auto& row = work_.Row(r);
    id = NextId();
    row[lcID] = IdText(id);
    row[lcText] = text;
    row[lcFlag] = u"N";
    row[lcNoMerge] = noMerge;
    row[lcUseCount] = u"1";
    row[lcPrevId] = u"0";
    row[lcInfo] = owner;
    if (inheritFrom >= 0) {
        const auto& src = work_.Row(inheritFrom);
        for (size_t c = lcFirstLang; c < row.size(); ++c) row[c] = src[c];
    }
    byText_[text].push_back(r);
    return r;
}

void TLanguageMgr::RegisterString(int32_t& id, const UString& text, const UString& owner) {
    if (!compiling_) return;
    // Blank text gets id 0 and no row.
    if (Trim(text).empty()) {
        id = 0;
        return;
    }
    // Id 0 marks a string never registered before, which always gets a new row.
    if (id == 0) {
        NewRow(id, text, owner, -1, u"0");
        return;
    }
    int prevRow = -1;
    bool prevNoMerge = false;
    if (auto it = byPrevId_.find(id); it != byPrevId_.end()) {
        prevRow = it->second;
        prevNoMerge = CellInt(work_.Cell(prevRow, lcNoMerge)) != 0;
    }
    int found = -1;
    bool foundClear = false;
    // A no-merge row with unchanged text is picked to inherit from, yet still gets a new row
    // below, marked no-merge; its old row keeps count 0 and is dropped.
    if (prevRow >= 0 && prevNoMerge && work_.Cell(prevRow, lcText) == text) {
        found = prevRow;
    } else if (auto it = byText_.find(text); it != byText_.end()) {
        // Without no-merge the first row with the same text and no-merge 0 wins; otherwise the
        // last such row seen is kept only as a source of translations.
        for (int r : it->second) {
            if (prevNoMerge) {
                found = r;
                break;
            }
            if (CellInt(work_.Cell(r, lcNoMerge)) == 0) {
                found = r;
                foundClear = true;
                break;
            }
            found = r;
        }
    }
    if (!prevNoMerge && foundClear) {
        auto& row = work_.Row(found);
        // Merge: an old row not yet claimed this pass gets a new id, the owner and count 1; a
        // claimed one shares its id, so owners A then B give count 2 and info A;B.
        const int32_t uses = CellInt(row[lcUseCount]);
        if (uses == 0) {
            id = NextId();
            row[lcID] = IdText(id);
            row[lcInfo] = owner;
            row[lcUseCount].assign(1, u'1');
        } else {
            id = IdOf(row[lcID]);
            row[lcUseCount] = IntToText(uses + 1);
            row[lcInfo] += u";";
            row[lcInfo] += owner;
        }
        return;
    }
    NewRow(id, text, owner, found, prevNoMerge ? u"1" : u"0");
}

bool TLanguageMgr::CompileEnd(const std::string& outFolder) {
    if (!compiling_) return false;
    auto& rows = work_.Rows();
    // Drops rows whose count is still exactly 0; the header rows before kFirstStringRow are never
    // touched by the erase or the sort.
    rows.erase(std::remove_if(rows.begin() + kFirstStringRow, rows.end(),
                              [](const std::vector<UString>& r) { return r[lcUseCount] == u"0"; }),
               rows.end());
    std::stable_sort(rows.begin() + kFirstStringRow, rows.end(),
                     [](const auto& a, const auto& b) { return a[lcID] < b[lcID]; });
    table_ = std::move(work_);
    work_.Clear();
    byPrevId_.clear();
    byText_.clear();
    compiling_ = false;
    EndUpdate();
    Save();
    // Saved before the compiled table is written, so a write failure there still leaves the grid
    // and CSV updated.
    FillDisplayGrid();
    bool ok = true;
    const std::vector<uint8_t> dat = CompiledTableBytes(table_, GetUsedLang());
    if (!dat.empty()) {
        const std::string path = JoinPath(outFolder, "MultiLang.dat");
        ok = WriteWholeFile(ResolveForCreate(path), dat);
        if (!ok && sink_) sink_(3, 5, CrtFormat(u"写入文件失败:[%s]", FromUtf8(path).c_str()));
    }
    if (sink_)
        sink_(1, 5, CrtFormat(u"多语言提取完毕，共有%d个多语言字符串", std::max(display_.RowCount() - 1, 0)));
    return ok;
}

void TLanguageMgr::FillDisplayGrid() {
    const int langs = std::max(table_.ColCount() - lcFirstLang, 0);
    // Columns: ID, original text, no-merge, use count, one per language, info.
    const int cols = 4 + langs + 1;
    display_.Clear();
    display_.SetSize(1, cols);
    display_.Cell(0, 0) = u"ID";
    display_.Cell(0, 1) = u"原始字符串";
    display_.Cell(0, 2) = u"禁止合并";
    display_.Cell(0, 3) = u"使用数目";
    for (int k = 0; k < langs; ++k) display_.Cell(0, 4 + k) = table_.Cell(0, lcFirstLang + k);
    display_.Cell(0, cols - 1) = u"信息";
    for (int r = kFirstStringRow; r < table_.RowCount(); ++r) {
        const auto& src = table_.Row(r);
        if (!IsTranslatableText(src[lcText])) continue;
        display_.AppendRow();
        auto& d = display_.Row(display_.RowCount() - 1);
        // Only the low 24 bits of the id are shown; ApplyDisplayGrid adds the top byte back.
        d[0] = IntToText(IdOf(src[lcID]) & 0xFFFFFF);
        d[1] = src[lcText];
        d[2] = CellInt(src[lcNoMerge]) ? u"1" : u"0";
        d[3] = src[lcUseCount];
        for (int k = 0; k < langs; ++k) d[size_t(4 + k)] = src[size_t(lcFirstLang + k)];
        d[size_t(cols - 1)] = src[lcInfo];
    }
    // Sorted by original text, with the title row kept first.
    std::stable_sort(display_.Rows().begin() + 1, display_.Rows().end(),
                     [](const auto& a, const auto& b) { return a[1] < b[1]; });
    displayFilled_ = true;
}

bool TLanguageMgr::ApplyDisplayGrid() {
    // Needs at least one data row below the titles.
    if (display_.RowCount() < 2) return false;
    BeginUpdate();
    // The generation is the whole top byte of the id, not its value shifted down.
    base_ = table_.RowCount() > kFirstStringRow ? uint32_t(IdOf(table_.Cell(kFirstStringRow, lcID))) & 0xFF000000u : 0;
    std::unordered_map<int32_t, std::vector<int>> byId;
    // Several rows may share one id, and all of them receive the edited cells.
    for (int r = kFirstStringRow; r < table_.RowCount(); ++r) byId[IdOf(table_.Cell(r, lcID))].push_back(r);
    // Matches FillDisplayGrid's layout: four leading columns and a trailing info column.
    const int langs = display_.ColCount() - 5;
    for (int d = 1; d < display_.RowCount(); ++d) {
        const auto& src = display_.Row(d);
        const int32_t id = int32_t(uint32_t(IdOf(src[0])) + base_);
        auto it = byId.find(id);
        // Display rows whose id no longer exists are skipped.
        if (it == byId.end()) continue;
        for (int r : it->second) {
            auto& row = table_.Row(r);
            for (int k = 0; k < langs && lcFirstLang + k < table_.ColCount(); ++k)
                row[size_t(lcFirstLang + k)] = src[size_t(4 + k)];
            row[lcNoMerge] = src[2];
        }
    }
    EndUpdate();
    return Save();
}

namespace {
LangEditorOpener& Opener() {
    static LangEditorOpener opener;
    return opener;
}
}  // namespace

LangEditorOpener SetLangEditorOpener(LangEditorOpener opener) {
    // Returns the previous opener, so a caller can put it back later.
    std::swap(Opener(), opener);
    return opener;
}

// With no opener set, returns false without opening anything.
bool TLanguageMgr::ShowEditor() { return Opener() && Opener()(*this); }

}  // namespace nd::shell
