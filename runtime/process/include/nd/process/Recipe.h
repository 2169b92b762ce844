// Recipes at run time: the compiled .RCP tables of the data folder, opened on first use
// and kept for the run; items load into and save from the process variables.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "nd/ustring.h"

namespace nd::rt {

class CRealDB;

struct RecipeTable {
    UString fileName;  // trimmed, ".rcp" added when it has no point
    std::string path;
    std::vector<UString> names;
    struct Var {
        uint16_t number, type;  // type 1 discrete, 2 integer, 3 real, 4 string
    };
    std::vector<Var> vars;
    std::vector<std::vector<uint8_t>> values;  // recordSize - 256 bytes per item
    int32_t recordSize = 0;
    int64_t firstItem = 0;  // file offset of the first item
    int32_t current = -1;   // -1: written as a whole
};

class CRecipe {
public:
    using Logger = std::function<void(const UString&, int)>;
    // The selection dialog: the names (sorted) and the caption; false on cancel.
    using Selector = std::function<bool(const std::vector<UString>&, const UString&, UString&)>;

    CRecipe(CRealDB& db, std::string dataDir, Logger log = {}) : db_(db), dir_(std::move(dataDir)), log_(std::move(log)) {}

    int OpenTable(const UString& file);
    int WriteTable(RecipeTable& table);
    int LoadItem(const UString& file, const UString& item);
    int SaveItem(const UString& file, const UString& item);
    int DeleteItem(const UString& file, const UString& item);
    int InsertItem(const UString& file, const UString& item, const UString& before);
    int NextItemName(const UString& file, UString& name);
    int PrevItemName(const UString& file, UString& name);
    int SelectItemName(const UString& file, UString& name, const UString& caption);
    void SetSelector(Selector s) { select_ = std::move(s); }

    int Reads() const { return reads_; }  // tables read from disk
    const RecipeTable* Head() const { return tables_.empty() ? nullptr : &tables_.front(); }

private:
    RecipeTable* Open(const UString& file);
    bool Read(const std::string& path, RecipeTable& t);
    std::vector<uint8_t> CurrentValues(const RecipeTable& t) const;
    void Missing(int text, const UString& file, const UString& item);
    void Failed(const char16_t* text, const UString& file);

    CRealDB& db_;
    std::string dir_;
    Logger log_;
    Selector select_;
    std::list<RecipeTable> tables_;  // most recently used first
    int reads_ = 0;
};

// The table name as the cache keys it, or empty when the name would leave the data folder.
UString RecipeFileName(const UString& requested);

}  // namespace nd::rt
