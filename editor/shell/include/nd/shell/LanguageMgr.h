// The project's languages and its multi-language string table: the 30-language table,
// the string table as a plain model, text registration during compilation, the display
// table of the string editor, and the files MultiLang.GRID, MultiLang.CSV and the
// compiled MultiLang.dat.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "nd/ustring.h"

namespace nd::shell {

class TMultiLangOpt;

inline constexpr int kLangCount = 30;
inline constexpr int kNoLang = 30;

struct TLangTableItem {
    int32_t Number;
    uint32_t LCID;
    const char16_t* Code;
    const char16_t* NativeName;
    const char16_t* EnglishName;
};

// 31 entries: the 30 languages by number, then "no language".
const std::array<TLangTableItem, 31>& LangTable();
// Code, "-", native name ("CHS-中文(简体)"); empty outside 0-29.
UString LangDisplayName(int number);

// A rectangular table of text cells, rows and columns from 0.
class TStrGrid {
public:
    int RowCount() const { return int(cells_.size()); }
    int ColCount() const { return cols_; }
    void SetSize(int rows, int cols);
    UString& Cell(int row, int col) { return cells_[size_t(row)][size_t(col)]; }
    const UString& Cell(int row, int col) const { return cells_[size_t(row)][size_t(col)]; }
    std::vector<UString>& Row(int row) { return cells_[size_t(row)]; }
    const std::vector<UString>& Row(int row) const { return cells_[size_t(row)]; }
    void AppendRow() { cells_.emplace_back(size_t(cols_)); }
    void DeleteRow(int row) { cells_.erase(cells_.begin() + row); }
    void InsertCol(int col);
    void DeleteCol(int col);
    void Clear() { cells_.clear(); cols_ = 0; }
    std::vector<std::vector<UString>>& Rows() { return cells_; }
    const std::vector<std::vector<UString>>& Rows() const { return cells_; }
    bool operator==(const TStrGrid& o) const { return cols_ == o.cols_ && cells_ == o.cells_; }

private:
    std::vector<std::vector<UString>> cells_;
    int cols_ = 0;
};

// Columns of the string table.
enum LangCol : int {
    lcID = 0, lcText = 1, lcFlag = 2, lcNoMerge = 3, lcUseCount = 4, lcPrevId = 5,
    lcInfo = 9, lcFirstLang = 10,
};
inline constexpr int kFirstStringRow = 2;

// MultiLang.GRID: our own layout, every cell. Parse answers false for anything that
// is not a whole, well-formed file; the grid is then left unchanged.
std::vector<uint8_t> GridFileBytes(const TStrGrid& g);
bool ParseGridFile(std::span<const uint8_t> bytes, TStrGrid& g);
// MultiLang.CSV: RFC 4180 fields, UTF-8 with a byte-order mark, CR LF row ends. Reading
// takes BOM-marked UTF-8 or UTF-16 (either order), anything else as GBK; rows are padded
// to the widest one.
std::vector<uint8_t> CsvFileBytes(const TStrGrid& g);
void ParseCsvText(UStringView text, TStrGrid& g);
void ParseCsvFile(std::span<const uint8_t> bytes, TStrGrid& g);
// MultiLang.dat from the string rows (ids dense from 1) and the language columns; empty
// when there are no rows or no languages.
std::vector<uint8_t> CompiledTableBytes(const TStrGrid& g, int32_t usedMask);

// A text is offered for translation unless, trimmed, it is empty or only "0-9", "-" and ".".
bool IsTranslatableText(UStringView text);

class TLanguageMgr;

// The string editor is a window of the editor program, above this library; the program
// installs it (the previous opener is answered). It answers whether the window was
// closed with OK.
using LangEditorOpener = std::function<bool(TLanguageMgr&)>;
LangEditorOpener SetLangEditorOpener(LangEditorOpener opener);

class TLanguageMgr {
public:
    using MsgSink = std::function<void(int level, int category, const UString& text)>;

    // The project's options and folder (ending in one separator); done by the project.
    void Bind(TMultiLangOpt* opt, std::string prjDir);
    void SetMsgSink(MsgSink sink) { sink_ = std::move(sink); }

    // Loads the table (MultiLang.GRID, else MultiLang.CSV); false, with the table left
    // unloaded, when a language option is -1.
    bool Init();
    void Clear();
    // Writes MultiLang.GRID and MultiLang.CSV; a table that was never loaded is never
    // written. False when a file could not be written.
    bool Save();
    bool IsLoaded() const { return loaded_; }
    bool IsModified() const { return false; }  // every change is saved at once

    int GetUsedLang() const;
    int GetDevDefLang() const;
    int GetRunDefLang() const;
    void SetDevDefLang(int n);
    void SetRunDefLang(int n);
    bool IsLangUsed(int n) const;
    void SetUsedLang(int mask);
    static UString GetLangDisplayName(int n) { return LangDisplayName(n); }

    void BeginUpdate() { ++updates_; }
    void EndUpdate() { if (updates_ > 0) --updates_; }
    int UpdateDepth() const { return updates_; }

    // A compilation works on a copy of the table; only CompileEnd puts it in place, so
    // an interrupted compilation leaves the table as it was.
    void CompileBegin();
    void RegisterString(int32_t& id, const UString& text, const UString& owner);
    // Writes MultiLang.dat into the output folder; false when it could not be written.
    bool CompileEnd(const std::string& outFolder);
    bool Compiling() const { return compiling_; }

    const TStrGrid& Table() const { return table_; }
    TStrGrid& Table() { return table_; }
    uint32_t IdBase() const { return base_; }
    void SetIdBase(uint32_t base) { base_ = base; }

    // Opens the string editor on this table; true when it was closed with OK, the table
    // then saved. False while no editor is installed.
    bool ShowEditor();

    // The string editor's display table.
    TStrGrid& Display() { return display_; }
    bool DisplayFilled() const { return displayFilled_; }
    void FillDisplayGrid();
    // False when there was nothing to apply or the table could not be saved.
    bool ApplyDisplayGrid();

    std::string GridPath() const { return dir_ + "MultiLang.GRID"; }
    std::string CsvPath() const { return dir_ + "MultiLang.CSV"; }

private:
    void ResetTable();
    void WriteLangTitles(TStrGrid& g) const;
    int NewRow(int32_t& id, const UString& text, const UString& owner, int inheritFrom, const UString& noMerge);
    int32_t NextId() { return int32_t(base_ + uint32_t(++given_)); }

    TMultiLangOpt* opt_ = nullptr;
    std::string dir_;
    MsgSink sink_;
    TStrGrid table_;
    TStrGrid work_;       // the table during a compilation
    TStrGrid display_;
    bool loaded_ = false;
    bool compiling_ = false;
    bool displayFilled_ = false;
    int updates_ = 0;
    int32_t given_ = 0;
    uint32_t base_ = 0x1000000;
    // During a compilation: the first row of each previous id, the rows of each text.
    std::unordered_map<int32_t, int> byPrevId_;
    std::unordered_map<UString, std::vector<int>> byText_;
};

}  // namespace nd::shell
