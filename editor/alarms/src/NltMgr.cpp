/*
 * Keeps the project's nonlinear tables sorted by CompareNltNames, loads and saves them as
 * NLTable.XML, and compiles them into LinearTable.dat. A table's compiled id is kNltFirstId plus
 * its position in the sorted list, so CompiledIdOf, Compile and CompiledBytes agree only while the
 * list is unchanged. New, Edit and Delete save at once and redraw the UI tree when there is a UI.
 */
#include "nd/alarms/NltMgr.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "nd/ObjArFactory.h"
#include "nd/files.h"
#include "nd/numtext.h"
#include "nd/report.h"
#include "nd/script/compile_msg.h"
#include "nd/shell/messages.h"

namespace nd::alarms {

// CompiledBytes copies ints and doubles byte for byte, so the file is little-endian only because
// the host is.
static_assert(std::endian::native == std::endian::little, "LinearTable.dat fields are copied as they lie in memory");

namespace {

INltUi gNoUi;

// Gives keys such as R0 and E0 for the first point's raw and engineering values.
UString Key(char16_t letter, size_t i) { return UString(1, letter) + IntToText(int64_t(i)); }

}  // namespace

void TNonLinerTable::LoadStore(CNdObjAr& ar) {
    if (ar.IsStoring()) {
        ar.WriteString(u"Name", Name);
        ar.WriteString(u"Comment", Comment);
        ar.WriteInt(u"isBidir", isBidir ? 1 : 0);
        ar.WriteInt(u"CNT", int(Points.size()));
        for (size_t i = 0; i < Points.size(); ++i) {
            ar.WriteFloat(Key(u'R', i), Points[i].first);
            ar.WriteFloat(Key(u'E', i), Points[i].second);
        }
        return;
    }
    Name = ar.ReadString(u"Name", u"");
    Comment = ar.ReadString(u"Comment", u"");
    isBidir = ar.ReadInt(u"isBidir", 0) != 0;
    const int cnt = ar.ReadInt(u"CNT", 0);
    // A negative count, or one over kNltMaxPointsInFile, aborts the read with ArchiveError.
    if (cnt < 0 || cnt > kNltMaxPointsInFile) throw ArchiveError("bad CNT");
    // Points missing from the file read as 0.0.
    if (cnt > 0) Points.resize(size_t(cnt), Point(0.0, 0.0));
    for (size_t i = 0; i < Points.size(); ++i) {
        Points[i].first = ar.ReadFloat(Key(u'R', i), 0.0);
        Points[i].second = ar.ReadFloat(Key(u'E', i), 0.0);
    }
}

// Raw values must rise strictly. For a bidirectional table the engineering values must all rise or
// all fall, the direction being taken from the first and last points. Example: engineering values
// 0, 5, 3 rise overall (0 < 3), but the step from 5 to 3 falls, so the error names index 2, the
// later point. Raw errors name the earlier point of the pair.
NltPointError CheckNltPoints(const std::vector<TNonLinerTable::Point>& pts, bool bidir) {
    if (pts.size() < size_t(kNltMinPoints)) return {kMsgNltTooFew, -1};
    if (pts.size() > size_t(kNltMaxPoints)) return {kMsgNltTooMany, -1};
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        if (pts[i].first == pts[i + 1].first) return {kMsgNltRawRepeat, int(i)};
        // The runtime's interpolation walks the raw values upwards.
        if (!(pts[i].first < pts[i + 1].first)) return {kMsgNltRawOrder, int(i)};
    }
    if (bidir) {
        const bool rising = pts.front().second < pts.back().second;
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
            const bool ok = rising ? pts[i].second < pts[i + 1].second : pts[i].second > pts[i + 1].second;
            if (!ok) return {kMsgNltTrend, int(i + 1)};
        }
    }
    return {};
}

TNltMgr::TNltMgr(NltContext ctx) : ctx_(std::move(ctx)) {}
TNltMgr::~TNltMgr() = default;

// A project without the file loads as an empty list and still succeeds; a file that exists but
// fails to load is a fatal project error.
bool TNltMgr::Load() {
    Clear();
    const std::string path = JoinPath(ctx_.projectFolder, "NLTable.XML");
    if (!FileExists(path)) {
        RefreshTree();
        return true;
    }
    if (!LoadFromFile(path)) {
        shell::FatalPrjError();
        return false;
    }
    RefreshTree();
    return true;
}

bool TNltMgr::LoadFromFile(const std::string& path) {
    // The current tables are set aside so that any failure puts them back, whether the archive
    // threw or a name was duplicated; on success they are dropped.
    std::vector<std::unique_ptr<TNonLinerTable>> keep;
    keep.swap(tables_);
    try {
        auto ar = OpenObjArForRead(FromUtf8(path), ObjArByContent);
        if (!ar) throw ArchiveError("unreadable");
        if (!ar->EnterNode(u"NltMgr")) throw ArchiveError("no NltMgr node");
        const int count = ar->ReadInt(u"Count", 0);
        // A negative count reads no tables.
        if (count > kNltMaxPointsInFile) throw ArchiveError("bad Count");
        for (int i = 0; i < count; ++i) {
            auto t = std::make_unique<TNonLinerTable>();
            ar->LoadStoreChild(u"Item" + IntToText(i), *t);
            // Add keeps the list sorted and refuses a name already taken, which fails the whole
            // file here.
            if (!Add(std::move(t))) throw ArchiveError("duplicate table name");
        }
        ar->LeaveNode();
        ar->Close();
    } catch (const std::exception&) {
        tables_.swap(keep);
        ReportFileError(FromUtf8(path));
        return false;
    }
    return true;
}

bool TNltMgr::Save() {
    const std::string path = JoinPath(ctx_.projectFolder, "NLTable.XML");
    if (SaveToFile(path)) return true;
    ReportError(CrtFormat(u"保存文件失败:[%s]", FromUtf8(path).c_str()));
    return false;
}

// Any exception gives false, and so does a failing Close; Save reports it.
bool TNltMgr::SaveToFile(const std::string& path) const {
    try {
        auto ar = CreateObjArForWrite(FromUtf8(path), ObjArXml);
        ar->EnterNode(u"NltMgr");
        ar->WriteInt(u"Count", Count());
        for (size_t i = 0; i < tables_.size(); ++i) ar->LoadStoreChild(u"Item" + IntToText(int64_t(i)), *tables_[i]);
        ar->LeaveNode();
        return ar->Close();
    } catch (const std::exception&) {
        return false;
    }
}

void TNltMgr::Clear() { tables_.clear(); }

int TNltMgr::IndexOf(UStringView name) const {
    const auto it = std::lower_bound(tables_.begin(), tables_.end(), name,
                                     [](const auto& t, UStringView n) { return CompareNltNames(t->Name, n) < 0; });
    // Binary search, valid only because Add inserts each table at its sorted place. Returns -1
    // when no name compares equal.
    return it != tables_.end() && CompareNltNames((*it)->Name, name) == 0 ? int(it - tables_.begin()) : -1;
}

bool TNltMgr::Add(std::unique_ptr<TNonLinerTable> t) {
    // A null table, or a name that compares equal to one already held, is refused and the list
    // stays unchanged.
    if (!t || IndexOf(t->Name) >= 0) return false;
    const auto it = std::lower_bound(tables_.begin(), tables_.end(), t->Name,
                                     [](const auto& x, const UString& n) { return CompareNltNames(x->Name, n) < 0; });
    tables_.insert(it, std::move(t));
    return true;
}

TNonLinerTable* TNltMgr::Find(UStringView name) const {
    const int i = IndexOf(name);
    return i < 0 ? nullptr : tables_[size_t(i)].get();
}

TNonLinerTable* TNltMgr::GetTable(int index) const {
    return index >= 0 && index < Count() ? tables_[size_t(index)].get() : nullptr;
}

std::vector<UString> TNltMgr::GetNames() const {
    std::vector<UString> out;
    out.reserve(tables_.size());
    for (const auto& t : tables_) out.push_back(t->Name);
    return out;
}

int32_t TNltMgr::CompiledIdOf(UStringView name) const {
    const int i = IndexOf(name);
    // Returns 0 for an unknown name. The id follows the table's current sorted position, so adding
    // or removing a table with a lower name shifts it.
    return i < 0 ? 0 : kNltFirstId + i;
}

bool TNltMgr::New() {
    // Without a UI in the context, the default gNoUi handles the request.
    INltUi& ui = ctx_.ui ? *ctx_.ui : gNoUi;
    std::unique_ptr<TNonLinerTable> t(ui.EditNltTable(nullptr));
    if (!t) return false;
    // The name is copied before the table moves into Add so the error text can still use it.
    const UString name = t->Name;
    if (!Add(std::move(t))) {
        ReportError(CrtFormat(kMsgNltNameTaken, name.c_str()));
        return false;
    }
    RefreshTree();
    Save();
    return true;
}

bool TNltMgr::Edit(UStringView name) {
    const int i = IndexOf(name);
    if (i < 0) return false;
    TNonLinerTable& t = *tables_[size_t(i)];
    // A full copy, restored if the new name clashes.
    const TNonLinerTable before = t;
    INltUi& ui = ctx_.ui ? *ctx_.ui : gNoUi;
    if (!ui.EditNltTable(&t)) return false;
    // The new name is checked against the other tables before the entry moves, so a
    // refused name never costs the table.
    // The edited entry is out of order now: the search runs over the others one by one.
    bool taken = false;
    for (size_t j = 0; j < tables_.size(); ++j)
        if (int(j) != i && CompareNltNames(tables_[j]->Name, t.Name) == 0) taken = true;
    if (taken) {
        ReportError(CrtFormat(kMsgNltNameTaken, t.Name.c_str()));
        t = before;
        return false;
    }
    // Removing and re-adding puts the renamed table back at its sorted place. Add cannot refuse
    // it, since the name was already checked against all the others.
    auto owned = std::move(tables_[size_t(i)]);
    tables_.erase(tables_.begin() + i);
    Add(std::move(owned));
    Save();
    RefreshTree();
    return true;
}

bool TNltMgr::Delete(UStringView name) {
    const int i = IndexOf(name);
    if (i < 0) return false;
    tables_.erase(tables_.begin() + i);
    Save();
    RefreshTree();
    return true;
}

void TNltMgr::RefreshTree() {
    if (!ctx_.ui) return;
    // The tree gets plain pointers into tables_, which stay valid until the list next changes.
    std::vector<const TNonLinerTable*> list;
    list.reserve(tables_.size());
    for (const auto& t : tables_) list.push_back(t.get());
    ctx_.ui->RefreshTree(list);
}

void TNltMgr::Post(int level, const UString& detail, const UString& text) const {
    script::TCompileMsg m;
    m.Level = level;
    m.Category = script::ccCompiler;
    // The owner tag is set only when the message names a table.
    m.Owner = detail.empty() ? UString() : UString(u"(非线性表)");
    m.Detail = detail;
    m.Text = text;
    if (ctx_.compiler) ctx_.compiler->AddMsg(m);
    else script::AddCompileMsg(m);
}

bool TNltMgr::Compile(const std::string& outFolder) {
    bool ok = true;
    for (size_t i = 0; i < tables_.size(); ++i) {
        TNonLinerTable& t = *tables_[i];
        // Ids are set in list order here, matching the ids CompiledBytes writes.
        t.CompiledId = kNltFirstId + int32_t(i);
        // A hand-edited file must not hand the runtime's interpolation a broken table.
        if (const NltPointError e = CheckNltPoints(t.Points, t.isBidir); !e.text.empty()) {
            UString text = e.text;
            // index + 1 is the one-based point number.
            if (e.index >= 0) text += CrtFormat(u" (第%d行)", e.index + 1);
            Post(3, t.Name, text);
            ok = false;
        }
    }
    const std::string path = JoinPath(outFolder, "LinearTable.dat");
    // The file is written only when every table passed; each failing table's error has already
    // been posted.
    if (ok && !WriteCompiled(path)) {
        Post(3, u"", CrtFormat(u"写入文件失败:[%s]", FromUtf8(path).c_str()));
        ok = false;
    }
    Post(ok ? 1 : 3, u"", ok ? u"非线性表编译完成" : u"非线性表编译失败");
    return ok;
}

// Layout: a 4-byte table count, then per table a 12-byte header (id, point count, a zero) followed
// by 16 bytes per point, raw then engineering double. Example: tables of 2 and 3 points take 4 +
// (12 + 32) + (12 + 48) = 108 bytes.
std::vector<uint8_t> TNltMgr::CompiledBytes() const {
    size_t size = 4;
    for (const auto& t : tables_) size += 12 + 16 * t->Points.size();
    std::vector<uint8_t> out(size);
    uint8_t* p = out.data();
    auto put32 = [&](int32_t v) {
        std::memcpy(p, &v, 4);
        p += 4;
    };
    put32(Count());
    for (size_t i = 0; i < tables_.size(); ++i) {
        const TNonLinerTable& t = *tables_[i];
        put32(kNltFirstId + int32_t(i));
        put32(int32_t(t.Points.size()));
        put32(0);
        for (const auto& [raw, eng] : t.Points) {
            std::memcpy(p, &raw, 8);
            std::memcpy(p + 8, &eng, 8);
            p += 16;
        }
    }
    return out;
}

bool TNltMgr::WriteCompiled(const std::string& path) const {
    return WriteWholeFile(ResolveForCreate(path), CompiledBytes());
}

}  // namespace nd::alarms
