// The project's data records (logged-variable groups): the record class, VarLogs.xml in
// the project folder (either archive encoding) and the compiled VarLogs.dat the runtime
// reads, variable replacement and the lookups of the trend checks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nd/CNdLink.h"
#include "nd/shell/PrjServices.h"

namespace nd {
struct DictVar;
}

namespace nd::alarms {

inline constexpr int kVarLogTreeImage = 3;
inline constexpr int32_t kDefaultLogInterval = 60;
// A stored variable count beyond this is a damaged file, not a record.
inline constexpr int32_t kMaxLogVars = 65535;

class CNdLogVar : public CNdLoadStoreAble {
public:
    CNdLogVar() = default;
    CNdLogVar(const CNdLogVar& o) { *this = o; }
    CNdLogVar& operator=(const CNdLogVar& o);

    // The compiled form (storing only; a loading archive leaves the record as it is).
    void Serialize(CArchive& ar) override;
    // The VarLogs.xml form, both directions.
    void LoadStore(CNdObjAr& ar) override;

    UString Name;
    UString Comment;
    CNdLink Ctrl;
    int32_t VarNum = 0;
    std::vector<UString> Vars;
    std::vector<double> DeadBands;
    int32_t isChangeLog = 0;
    int32_t LogInterval = kDefaultLogInterval;
};

// The data-record dialog as the manager runs it: the record (a new one made by the
// dialog) on OK, none otherwise.
class IVarLogDialog {
public:
    virtual ~IVarLogDialog() = default;
    virtual CNdLogVar* Execute(CNdLogVar* record) = 0;
};

class TVarLogMgr : public shell::IPrjManager {
public:
    explicit TVarLogMgr(std::string folder = {});
    ~TVarLogMgr() override;

    void SetFolder(std::string folder) { folder_ = std::move(folder); }
    void SetDialog(IVarLogDialog* d) { dialog_ = d; }
    std::function<void(const TVarLogMgr&)> ShowTree;

    bool Load() override;
    bool Save() override { return WriteFile(FilePath()); }
    void Clear() override { items_.clear(); }
    bool Close(bool) override {
        Clear();
        return true;
    }

    bool ReadFile(const std::string& path);
    bool WriteFile(const std::string& path);
    bool WriteCompiled(const std::string& path);
    std::vector<uint8_t> PayloadBytes() const;

    void New();
    void Edit(CNdLogVar* record);
    void Delete(CNdLogVar* record);
    CNdLogVar* Find(UStringView name) const;
    CNdLogVar* Append(std::unique_ptr<CNdLogVar> record);
    int ReplaceVar(const UString& oldName, const UString& newName);
    bool IsVarLogged(const DictVar& var) const;
    void RefreshTree();
    // The check the compile step runs besides its own: a timed record needs an interval
    // of at least one second. False after posting an error per such record.
    bool Check() const;

    const std::vector<std::unique_ptr<CNdLogVar>>& Items() const { return items_; }
    std::string FilePath() const { return folder_ + "VarLogs.xml"; }

private:
    std::string folder_;
    IVarLogDialog* dialog_ = nullptr;
    std::vector<std::unique_ptr<CNdLogVar>> items_;
};

}  // namespace nd::alarms
