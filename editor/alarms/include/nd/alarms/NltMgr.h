// Non-linear conversion tables: NLTable.XML, the sorted table list whose positions
// give the compiled ids 100 + p, and the compiled LinearTable.dat.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "nd/CNdObjAr.h"
#include "nd/IOCfgMgr.h"
#include "nd/shell/PrjServices.h"
#include "nd/ustring.h"

namespace nd::script {
class TCompileMgr;
}

namespace nd::alarms {

inline constexpr int kNltMinPoints = 2;
inline constexpr int kNltMaxPoints = 10000;
inline constexpr int kNltFirstId = 100;
// A file claiming more points than this is damaged; the compile step refuses anything
// above kNltMaxPoints.
inline constexpr int kNltMaxPointsInFile = 1'000'000;

inline constexpr const char16_t* kMsgNltTooFew = u"非线性表不可少于2项";
inline constexpr const char16_t* kMsgNltTooMany = u"非线性表不可多于10000项";
inline constexpr const char16_t* kMsgNltRawRepeat = u"原始值不可重复";
inline constexpr const char16_t* kMsgNltRawOrder = u"原始值必须从小到大排列";
inline constexpr const char16_t* kMsgNltTrend = u"双向转换要求所有工程值全部递增或递减,\n不得中途改变增减趋势";
inline constexpr const char16_t* kMsgNltNameTaken = u"已有一个非线性表名称为\"%s\",不可重名！";

// The one collation of table names: the list order, the duplicate check and the
// compiled ids of LinearTable.dat and of the IO variables all use it.
inline int CompareNltNames(UStringView a, UStringView b) { return CompareNoCase(a, b); }

class TNonLinerTable : public CNdLoadStoreAble {
public:
    using Point = std::pair<double, double>;   // raw, engineering
    void LoadStore(CNdObjAr& ar) override;

    UString Name;
    UString Comment;
    bool isBidir = false;
    std::vector<Point> Points;
    int32_t CompiledId = 0;
};

// What the points break, checked in the editor's order: count, raw values rising
// (equal neighbours first reported as repeats), and a two-way table's trend. The
// index is the first offending point (-1 for the count). Empty text when sound.
struct NltPointError {
    UString text;
    int index = -1;
};
NltPointError CheckNltPoints(const std::vector<TNonLinerTable::Point>& pts, bool bidir);

// The editor's windows; the defaults answer "cancelled".
class INltUi {
public:
    virtual ~INltUi() = default;
    // Edits the table in place (a new one when none); none on cancel. A new table
    // returned is owned by the caller.
    virtual TNonLinerTable* EditNltTable(TNonLinerTable* /*table*/) { return nullptr; }
    virtual void RefreshTree(const std::vector<const TNonLinerTable*>& /*tables*/) {}
};

struct NltContext {
    std::string projectFolder;                 // UTF-8 path
    script::TCompileMgr* compiler = nullptr;   // none: the open project's
    INltUi* ui = nullptr;
};

class TNltMgr : public shell::IPrjManager, public INltNames {
public:
    explicit TNltMgr(NltContext ctx = {});
    ~TNltMgr() override;

    NltContext& Context() { return ctx_; }

    // A missing NLTable.XML means no tables; a damaged one is reported and refuses the
    // project. Failed saves are reported.
    bool Load() override;
    bool LoadFromFile(const std::string& path);
    bool Save() override;
    bool SaveToFile(const std::string& path) const;
    void Clear() override;

    // Takes the table; false (with the list unchanged) for a name already present.
    bool Add(std::unique_ptr<TNonLinerTable> t);
    TNonLinerTable* Find(UStringView name) const;
    int IndexOf(UStringView name) const;
    int Count() const { return int(tables_.size()); }
    TNonLinerTable* GetTable(int index) const;
    std::vector<UString> GetNames() const override;
    // The compiled id of the named table, 0 when none has that name.
    int32_t CompiledIdOf(UStringView name) const override;

    bool New();
    bool Edit(UStringView name);
    bool Delete(UStringView name);
    void RefreshTree();

    // The table step: the point checks as compile errors, then LinearTable.dat.
    bool Compile(const std::string& outFolder);
    bool WriteCompiled(const std::string& path) const;
    std::vector<uint8_t> CompiledBytes() const;

private:
    void Post(int level, const UString& detail, const UString& text) const;
    NltContext ctx_;
    std::vector<std::unique_ptr<TNonLinerTable>> tables_;
};

}  // namespace nd::alarms
