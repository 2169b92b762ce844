// The dictionary grids offscreen: rows of a group filter, cell texts, sorting, in-place
// edits and their checks, batch edits, commands, the saved layout and a screenshot.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <deque>
#include <filesystem>
#include <stdexcept>

#include "dict_fixture.h"
#include "msg_answers.h"
#include "nd/grids/GridLayout.h"
#include "nd/numtext.h"
#include "nd/grids/TfraDictTable.h"
#include "nd/shell/EditorIni.h"
#include "nd/shell/appglobals.h"
#include "nd/ui/msgbox.h"
#include "nd/ui/qtext.h"

namespace {

using nd::DictVar;
using nd::UString;
using nd::VarKind;
using namespace nd::grids;


// Joins the text of every collected report with a trailing "|", so one substring search covers all
// reports at once and a failure message can print them together.
std::string Errors(const fake::Reports& r) {
    std::string s;
    for (const auto& [k, t] : r.got) s += nd::ToUtf8(t) + "|";
    return s;
}

// A dictionary with the system variables, groups A (with A1 below it) and B, and a grid.
struct GridEnv {
    GridEnv() {
        // The ini path is set before the frame is built, because constructing a frame reads its
        // saved column layout from that file.
        nd::shell::SetIniFileName(env.dir.File("NordaluneMaker.ini"));
        env.groups->BeginLoad();
        // The leading space on " A1" places A1 under A, which is why filtering on A also shows the
        // variables of A1.
        env.groups->LoadFromText(u"A\r\n A1\r\nB\r\n", u"groups");
        env.groups->Rebuild();
        // The 17 system variables come first, so every count below is 17 plus the variables a case
        // adds.
        env.AddSystemVars();
        frame = std::make_unique<TfraDictTable>();
        frame->resize(900, 500);
        // Name checks go through the fake name registry, so a name put into env.names.taken is
        // refused as a new variable name.
        frame->Hooks.checkName = [this](const UString& n) { return env.names.CheckPrjName(n); };
    }
    void Attach() { frame->Attach(env.dict.get(), env.groups.get()); }
    QString Cell(int row, int col) const { return frame->model->index(row, col).data().toString(); }
    // Searches the frame's current rows by variable name and gives -1 when the name is filtered
    // out or absent.
    int RowOf(const UString& name) const {
        for (size_t i = 0; i < frame->Rows().size(); ++i)
            if (frame->Rows()[i].Var->Name == name) return int(i);
        return -1;
    }
    // Goes through the model's setData exactly as a committed cell editor would, and returns
    // whether the model accepted the text.
    bool Edit(const UString& name, int col, const char16_t* text) {
        return frame->model->setData(frame->model->index(RowOf(name), col), QString::fromUtf16(text), Qt::EditRole);
    }
    fake::DictEnv env;
    MsgAnswers boxes;
    std::unique_ptr<TfraDictTable> frame;
};

// Sets both the integer and the floating bounds; the integer ones are truncated by int32_t, so a
// case passing 1.5 gets Max 1 and FMax 1.5.
DictVar* Num(fake::DictEnv& e, const UString& n, VarKind k, double mn, double mx, const UString& g = {}) {
    DictVar* v = e.Add(n, k, g);
    v->Min = int32_t(mn), v->Max = int32_t(mx), v->FMin = mn, v->FMax = mx;
    return v;
}

TEST(DictGrid, GroupFilterShowsTheSubtreeAndTheStatusLine) {
    // Each case gives a filter, the non-system names it should leave in insertion order, and the
    // hint text; the total stays at 21 (17 system plus 4) whatever the filter.
    const struct { const char16_t* filter; std::vector<std::string> names; const char* status; } cases[] = {
        {u"", {"a", "a1", "b", "none"}, "共21个变量"},
        {u"*", {"a", "a1", "b", "none"}, "共21个变量"},
        {u"A", {"a", "a1"}, "共21个变量, 当前显示2个, 过滤变量组(A)"},
        {u"A1", {"a1"}, "共21个变量, 当前显示1个, 过滤变量组(A1)"},
        {u"B", {"b"}, "共21个变量, 当前显示1个, 过滤变量组(B)"},
    };
    GridEnv g;
    g.env.Add(u"a", VarKind::Int, u"A");
    g.env.Add(u"a1", VarKind::Disc, u"A1");
    g.env.Add(u"b", VarKind::Str, u"B");
    g.env.Add(u"none", VarKind::Real);
    g.Attach();
    for (const auto& c : cases) {
        g.frame->SetGroupFilter(c.filter);
        std::vector<std::string> got;
        // System names start with '$' and are skipped here, so only the added variables are
        // compared.
        for (const auto& r : g.frame->Rows())
            if (r.Var->Name[0] != u'$') got.push_back(nd::ToUtf8(r.Var->Name));
        EXPECT_EQ(got, c.names) << nd::ToUtf8(c.filter);
        EXPECT_EQ(g.frame->DictHint->text().toStdString(), c.status);
    }
    // A double click on the hint line drops the filter.
    g.frame->SetGroupFilter(u"A");
    QTest::mouseDClick(g.frame->DictHint, Qt::LeftButton);
    EXPECT_EQ(g.frame->GroupFilter(), u"");
    // With the filter dropped, all 21 rows come back.
    EXPECT_EQ(g.frame->Rows().size(), 21u);
}

// The environment is built here without system variables, so the dictionary really is empty.
TEST(DictGrid, EmptyDictionaryShowsOneEmptyRow) {
    fake::DictEnv env;
    nd::shell::SetIniFileName(env.dir.File("NordaluneMaker.ini"));
    TfraDictTable frame;
    frame.Attach(env.dict.get(), env.groups.get());
    env.dict->SetBatchMode(true);
    // An empty dictionary still yields one placeholder row, and every cell of that row is blank,
    // undecorated, uncheckable and read-only.
    ASSERT_EQ(frame.model->rowCount(), 1);
    for (int c = 0; c < kDictCols; ++c) {
        const QModelIndex i = frame.model->index(0, c);
        EXPECT_TRUE(i.data().toString().isEmpty()) << c;
        EXPECT_FALSE(i.data(Qt::DecorationRole).isValid()) << c;
        EXPECT_FALSE(i.data(Qt::CheckStateRole).isValid()) << c;
        EXPECT_FALSE(i.flags() & Qt::ItemIsEditable) << c;
    }
    EXPECT_EQ(frame.DictHint->text().toStdString(), "共0个变量");
}

TEST(DictGrid, CellTextsByKind) {
    GridEnv g;
    DictVar* d = g.env.Add(u"d", VarKind::Disc);
    d->Value = 1;
    DictVar* i = Num(g.env, u"i", VarKind::Int, -5, 100);
    // UsageCount 3 is shown as "3", and SaveVP 5 produces the options text expected for "i" in the
    // table below.
    i->Value = 7, i->Sensi = 2, i->UsageCount = 3, i->SaveVP = 5;
    DictVar* r = Num(g.env, u"r", VarKind::Real, 0, 1.5);
    r->FValue = 0.1, r->FSensi = 1e-7;
    DictVar* s = g.env.Add(u"s", VarKind::Str);
    // A usage count of -1 on the string leaves its usage cell empty, while the others show "0"
    // when unset.
    s->StrValue = u"文本", s->UsageCount = -1;
    // Linking "i" to an IO item makes its IO column read 是; putting "r" in the alarm set does the
    // same for the alarm column.
    g.env.io.items[1] = u"i";
    g.env.alarms.withAlarm.insert(u"r");
    g.Attach();
    const struct { const char16_t* name; std::vector<const char16_t*> cells; } cases[] = {
        {u"d", {u"开关量", u"1", u"", u"", u"", u"", u"0", u"否", u"否"}},
        {u"i", {u"整数", u"7", u"100", u"-5", u"2", u"属;事", u"3", u"是", u"否"}},
        {u"r", {u"浮点数", u"0.1", u"1.5", u"0", u"1E-7", u"", u"0", u"否", u"是"}},
        {u"s", {u"字符串", u"文本", u"", u"", u"", u"", u"", u"否", u"否"}},
    };
    // Column order for the expected cells of each case; entry k of a case's list is compared with
    // column cols[k].
    const int cols[] = {dcKind, dcValue, dcMax, dcMin, dcSensi, dcOptions, dcUsage, dcIO, dcAlarm};
    for (const auto& c : cases) {
        const int row = g.RowOf(c.name);
        for (size_t k = 0; k < c.cells.size(); ++k)
            EXPECT_EQ(g.Cell(row, cols[k]), QString::fromUtf16(c.cells[k])) << nd::ToUtf8(c.name) << " col " << cols[k];
        EXPECT_TRUE(g.frame->model->index(row, dcKind).data(Qt::DecorationRole).isValid());
    }
    // Ids follow insertion order after the 17 system variables: d, i, r, s get 18 to 21.
    EXPECT_EQ(g.Cell(g.RowOf(u"s"), dcId), QStringLiteral("21"));
}

// Sort order traced on header clicks. Each click on the same column flips the direction, and a
// click on a new column sorts ascending from the order the rows already have.
TEST(DictGrid, HeaderClicksSortAscendingThenReverse) {
    GridEnv g;
    for (const char16_t* n : {u"m", u"b", u"x", u"a"}) g.env.Add(n, VarKind::Int, u"A");
    // Equal groups: descending reverses their order too.
    g.env.Add(u"k", VarKind::Disc, u"B");
    g.Attach();
    g.frame->SetGroupFilter(u"*");
    auto names = [&] {
        std::string s;
        for (const auto& r : g.frame->Rows())
            if (r.Var->Name[0] != u'$') s += nd::ToUtf8(r.Var->Name);
        return s;
    };
    QHeaderView* h = g.frame->grid->horizontalHeader();
    // Traced steps: name up abkmx, name down xmkba; value leaves the order alone, since every
    // value is equal; id gives insertion order mbxak; group up puts A before B, mbxak; group down
    // kaxbm; kind keeps kaxbm, since k sorts first.
    const struct { int col; const char* order; } steps[] = {
        {dcName, "abkmx"}, {dcName, "xmkba"}, {dcValue, "xmkba"}, {dcId, "mbxak"}, {dcGroup, "mbxak"},
        {dcGroup, "kaxbm"}, {dcKind, "kaxbm"},
    };
    for (const auto& s : steps) {
        emit h->sectionClicked(s.col);
        EXPECT_EQ(names(), s.order) << "col " << s.col;
    }
    // A changed filter starts from the first column again.
    g.frame->SetGroupFilter(u"A");
    // A new filter resets the sort to column 0 and shows the rows in insertion order again.
    EXPECT_EQ(g.frame->SortColumn(), 0);
    EXPECT_EQ(names(), "mbxa");
}

TEST(DictGrid, StoredCellsAndTheirChecks) {
    const struct {
        const char16_t* var;
        int col;
        const char16_t* text;
        bool ok;
        const char16_t* shownAfter;   // the column's text after the edit
        const char* error;            // a part of the error shown, or empty
    } cases[] = {
        {u"bad", dcComment, u"注释", false, u"", "[bad] 变量数值范围错误"},
        {u"int", dcValue, u"1.5", false, u"5", "1.5不是合法整数"},
        {u"int", dcValue, u"11", false, u"5", "[int] 变量数值范围错误"},
        {u"int", dcValue, u"abc", false, u"5", "[int] 变量数值范围错误"},
        {u"int", dcMin, u"10", false, u"0", "[int] 变量数值范围错误"},
        {u"int", dcSensi, u"-11", false, u"0", "[int] 变量数值范围错误"},
        {u"int", dcMax, u"20", true, u"20", ""},
        {u"int", dcValue, u"-0", true, u"0", ""},
        {u"real", dcValue, u"2.5", true, u"2.5", ""},
        {u"real", dcSensi, u"1e300", false, u"0", "[real] 变量数值范围错误"},
        {u"disc", dcValue, u"1", true, u"1", ""},
        {u"disc", dcValue, u"2", false, u"0", "[disc] 变量数值范围错误"},
        {u"disc", dcValue, u"01", false, u"0", "[disc] 变量数值范围错误"},
        {u"str", dcValue, u"任意 text", true, u"任意 text", ""},
        {u"str", dcOptions, u"属;值;事", true, u"属;值", ""},
        {u"int", dcOptions, u"事;属", true, u"属;事", ""},
        {u"int", dcGroup, u" A1 ", true, u"A1", ""},
        {u"int", dcGroup, u"(无)", true, u"", ""},
        {u"int", dcGroup, u"没有的组", true, u"", ""},
        {u"int", dcComment, u"说明", true, u"说明", ""},
    };
    // Each case builds a fresh dictionary, so one edit cannot affect the next; the modified flag
    // is cleared after Attach so that only this edit can set it.
    for (const auto& c : cases) {
        GridEnv g;
        // Min 10 above max 0 puts "bad" out of range, so any edit on it is refused with the range
        // error, even one on the comment.
        DictVar* bad = Num(g.env, u"bad", VarKind::Int, 10, 0);
        bad->Value = 5;
        Num(g.env, u"int", VarKind::Int, 0, 10, u"B")->Value = 5;
        Num(g.env, u"real", VarKind::Real, 0, 10);
        g.env.Add(u"disc", VarKind::Disc);
        g.env.Add(u"str", VarKind::Str);
        g.Attach();
        g.env.dict->SetModified(false);
        g.env.reports.got.clear();
        const bool ok = g.Edit(c.var, c.col, c.text);
        const std::string what = nd::ToUtf8(c.var) + " col " + std::to_string(c.col) + " " + nd::ToUtf8(c.text);
        EXPECT_EQ(ok, c.ok) << what;
        EXPECT_EQ(g.Cell(g.RowOf(c.var), c.col), QString::fromUtf16(c.shownAfter)) << what;
        // An accepted edit marks the dictionary modified and a refused one leaves it clean; the
        // shown cell keeps the old text when refused.
        EXPECT_EQ(g.env.dict->IsModified(), c.ok) << what;
        if (*c.error) EXPECT_NE(Errors(g.env.reports).find(c.error), std::string::npos) << what << ": " << Errors(g.env.reports);
        else EXPECT_TRUE(g.env.reports.got.empty()) << what << ": " << Errors(g.env.reports);
    }
}

TEST(DictGrid, NameEditsAreCheckedAndRenameEverywhere) {
    GridEnv g;
    g.env.Add(u"v", VarKind::Int);
    g.env.names.taken = {u"used"};
    std::vector<std::string> renamed;
    // The hook records each rename and forwards it to the dictionary; it must not fire when the
    // trimmed name is unchanged.
    g.frame->Hooks.renameVar = [&](DictVar& v, const UString& n) {
        renamed.push_back(nd::ToUtf8(v.Name) + "->" + nd::ToUtf8(n));
        return g.env.dict->RenameItem(v, n);
    };
    g.Attach();
    // "used" is in the taken set, so checkName refuses it and the cell still shows "v".
    EXPECT_FALSE(g.Edit(u"v", dcName, u"used"));
    EXPECT_EQ(g.Cell(g.RowOf(u"v"), dcName), QStringLiteral("v"));
    EXPECT_TRUE(g.Edit(u"v", dcName, u" v "));   // unchanged after trimming
    EXPECT_TRUE(renamed.empty());
    EXPECT_TRUE(g.Edit(u"v", dcName, u" w"));
    EXPECT_EQ(renamed, std::vector<std::string>{"v->w"});
    EXPECT_NE(g.env.dict->FindItem(u"w"), nullptr);
}

TEST(DictGrid, SystemVariablesAndDollarNames) {
    GridEnv g;
    g.env.Add(u"$mine", VarKind::Int);
    g.env.Add(u"v", VarKind::Int);
    g.Attach();
    // Batch mode is switched on so the check column is active before its cells are inspected.
    g.frame->actDictBatMode->setChecked(true);
    const int sys = g.RowOf(u"$Year"), dollar = g.RowOf(u"$mine"), plain = g.RowOf(u"v");
    // Every column of a system variable row is read-only, even in batch mode.
    for (int c = 0; c < kDictCols; ++c) EXPECT_FALSE(g.frame->model->index(sys, c).flags() & Qt::ItemIsEditable) << c;
    EXPECT_FALSE(g.frame->model->index(sys, dcCheck).data(Qt::CheckStateRole).isValid());
    // Names starting with '$' get no check box, whether they are system variables or user ones;
    // CheckAll below skips both kinds.
    EXPECT_FALSE(g.frame->model->index(dollar, dcCheck).data(Qt::CheckStateRole).isValid());
    EXPECT_TRUE(g.frame->model->index(plain, dcCheck).data(Qt::CheckStateRole).isValid());
    g.frame->actDictCheckAll->trigger();
    EXPECT_TRUE(g.env.dict->FindItem(u"v")->Checked);
    EXPECT_FALSE(g.env.dict->FindItem(u"$mine")->Checked);
    EXPECT_FALSE(g.env.dict->FindItem(u"$Year")->Checked);
    g.frame->grid->setCurrentIndex(g.frame->model->index(sys, dcName));
    // Deleting a system variable is refused with exactly one warning report, and the variable
    // remains.
    g.frame->actDictDelVar->trigger();
    EXPECT_NE(g.env.dict->FindItem(u"$Year"), nullptr);
    EXPECT_EQ(g.env.reports.Count(nd::ReportKind::Warning), 1u);
}

TEST(DictGrid, BatchEditsReachCheckedRowsByColumn) {
    // Each case lists the queued message box answers and the names whose cell ends up with the
    // typed text; every queued answer must be used.
    const struct {
        int col;
        const char16_t* text;
        std::vector<int> answers;
        const char* changed;   // names whose cell took the text
    } cases[] = {
        {dcGroup, u"A", {6}, "i1 i2 r1 s1"},     // the group reaches every kind
        {dcMax, u"50", {6}, "i1 i2"},            // a range only the same kind
        {dcMax, u"50", {7}, "i1"},               // No: only the edited row
        {dcComment, u"批量", {6}, "i1 i2 r1 s1"},
        {dcValue, u"2", {6, 6}, "i1 i3"},        // i2 is refused (max 1): go on
        {dcValue, u"2", {6, 7}, "i1"},           // refused, stop
    };
    for (const auto& c : cases) {
        GridEnv g;
        Num(g.env, u"i1", VarKind::Int, 0, 10)->Checked = true;
        Num(g.env, u"i2", VarKind::Int, 0, 1)->Checked = true;
        Num(g.env, u"i3", VarKind::Int, 0, 10)->Checked = true;
        Num(g.env, u"r1", VarKind::Real, 0, 10)->Checked = true;
        g.env.Add(u"s1", VarKind::Str)->Checked = true;
        Num(g.env, u"off", VarKind::Int, 0, 10);
        // Item 0 is a system variable; it is marked here and again after batch mode is switched
        // on, and its cell text must not change.
        g.env.dict->GetItem(0)->Checked = true;   // a system variable never takes batch edits
        g.Attach();
        // The batch mode of the manager clears marks; set them after it.
        g.env.dict->SetBatchMode(true);
        for (const char16_t* n : {u"i1", u"i2", u"i3", u"r1", u"s1"}) g.env.dict->FindItem(n)->Checked = true;
        g.env.dict->GetItem(0)->Checked = true;
        // i3 is only checked for value edits, where it shows whether the batch goes on past a
        // refused i2.
        if (c.col != dcValue) g.env.dict->FindItem(u"i3")->Checked = false;
        g.boxes.queue.assign(c.answers.begin(), c.answers.end());
        // Captures the system variable's cell text for this column, to be compared after the batch
        // edit.
        const UString before0 = DictCellText(*g.env.dict, {g.env.dict->GetItem(0), true, 1}, c.col);
        EXPECT_TRUE(g.Edit(u"i1", c.col, c.text));
        std::string changed;
        for (const char16_t* n : {u"i1", u"i2", u"i3", u"r1", u"s1", u"off"})
            if (g.Cell(g.RowOf(n), c.col) == QString::fromUtf16(c.text)) changed += (changed.empty() ? "" : " ") + nd::ToUtf8(n);
        EXPECT_EQ(changed, c.changed) << "col " << c.col;
        EXPECT_EQ(DictCellText(*g.env.dict, {g.env.dict->GetItem(0), true, 1}, c.col), before0);
        EXPECT_TRUE(g.boxes.queue.empty()) << "col " << c.col;
    }
}

TEST(DictGrid, CommandsRefillAndSelect) {
    GridEnv g;
    g.env.Add(u"v", VarKind::Int, u"B");
    g.env.Add(u"w", VarKind::Int, u"B");
    g.env.names.taken = {u"v", u"w"};
    g.Attach();
    g.frame->SetGroupFilter(u"B");
    g.frame->grid->setCurrentIndex(g.frame->model->index(g.RowOf(u"v"), dcName));
    // Copying "v" while v and w are taken names creates "v1", selects it, and refills the
    // B-filtered rows to three.
    g.frame->actDictCopyNew->trigger();
    ASSERT_NE(g.env.dict->FindItem(u"v1"), nullptr);
    EXPECT_EQ(g.frame->CurrentVar()->Name, u"v1");
    EXPECT_EQ(g.frame->Rows().size(), 3u);

    // A cancelled confirmation leaves v1 in place; the OK answer then deletes it.
    g.boxes.queue = {nd::ui::mrCancel};
    g.frame->actDictDelVar->trigger();
    EXPECT_NE(g.env.dict->FindItem(u"v1"), nullptr);
    g.frame->grid->setCurrentIndex(g.frame->model->index(g.RowOf(u"v1"), dcName));
    g.boxes.queue = {nd::ui::mrOk};
    g.frame->actDictDelVar->trigger();
    EXPECT_EQ(g.env.dict->FindItem(u"v1"), nullptr);
    EXPECT_EQ(g.frame->Rows().size(), 2u);

    g.frame->cbBatch->setChecked(true);
    EXPECT_TRUE(g.env.dict->GetBatchMode());
    // Batch mode enlarges the bottom panel from 32 to 62 pixels and enables the batch commands.
    EXPECT_EQ(g.frame->plBottom->height(), 62);
    EXPECT_TRUE(g.frame->actDictDelChecked->isEnabled());
    // Three reversals leave v and w checked, an odd count from unchecked, since system variables
    // take no mark; deleting them brings the count from 19 to 17.
    g.frame->actDictCheckRev->trigger();
    g.frame->actDictCheckRev->trigger();
    g.frame->actDictCheckRev->trigger();
    g.boxes.queue = {nd::ui::mrOk};
    g.frame->actDictDelChecked->trigger();
    EXPECT_EQ(g.env.dict->GetCount(), 17);
    // With no row left in filter B, the model shows the single placeholder row.
    EXPECT_EQ(g.frame->model->rowCount(), 1);
    EXPECT_EQ(g.frame->DictHint->text().toStdString(), "共17个变量, 当前显示0个, 过滤变量组(B)");
    g.frame->cbBatch->setChecked(false);
    EXPECT_EQ(g.frame->plBottom->height(), 32);
    EXPECT_FALSE(g.frame->actDictCheckAll->isEnabled());
}

// A group tree that fails in the middle of a fill.
struct BrokenGroups : nd::IGroupCodes {
    int IndexOf(const UString&) const override { return 0; }
    UString GetCode(const UString& n) const override {
        // Only "A" resolves; any other name throws, so a fill fails partway through.
        if (n == u"A") return u"10";
        throw std::runtime_error("broken");
    }
};

// One failure dialog is shown per fill, one for the table and one for the simple frame. Both fall
// back to the placeholder row, and the dictionary keeps all 19 variables.
TEST(DictGrid, AFailedFillIsReportedAndTheEditorGoesOn) {
    GridEnv g;
    g.env.Add(u"a", VarKind::Int, u"A");
    g.env.Add(u"b", VarKind::Int, u"B");
    g.Attach();
    TfraDictSimple simple;
    simple.Prepare(g.env.dict.get(), g.env.groups.get());
    BrokenGroups broken;
    // The dictionary is pointed at the throwing group source only after both frames were filled
    // once with the real groups.
    g.env.dict->SetGroups(&broken);
    g.frame->SetGroupFilter(u"A");
    simple.Fill(u"A");
    EXPECT_EQ(g.boxes.shown, (std::vector<std::string>{"数据词典内部错误", "数据词典内部错误"}));
    EXPECT_EQ(g.frame->model->rowCount(), 1);
    EXPECT_FALSE(g.frame->model->index(0, dcName).data().isValid());
    EXPECT_EQ(simple.model->rowCount(), 1);
    // The dictionary is untouched and the next fill works again.
    g.env.dict->SetGroups(g.env.groups.get());
    g.frame->SetGroupFilter(u"A");
    // With the real groups back, filter A again yields just "a", since no variable was added to A1
    // here.
    EXPECT_EQ(g.frame->Rows().size(), 1u);
    EXPECT_EQ(g.env.dict->GetCount(), 19);
}

TEST(DictSimple, PrepareFilterBoxAndReadOnlyColumns) {
    GridEnv g;
    g.env.Add(u"a", VarKind::Int, u"A");
    g.env.Add(u"a1", VarKind::Int, u"A1");
    g.env.Add(u"b", VarKind::Int, u"B");
    TfraDictSimple simple;
    simple.resize(600, 400);
    simple.Prepare(g.env.dict.get(), g.env.groups.get());
    // The first filter entry is "*", meaning no filter.
    EXPECT_EQ(simple.cbFilter->itemText(0), QStringLiteral("*"));
    EXPECT_EQ(simple.model->columnCount(), kSimpleCols);
    // The simple frame hides the check column by giving it zero width.
    EXPECT_EQ(simple.grid->columnWidth(dcCheck), 0);
    // The simple frame is only prepared, never attached to the table, and shows 3 plus 17 rows.
    EXPECT_EQ(simple.Rows().size(), 20u);
    EXPECT_EQ(simple.lbHint->text().toStdString(), "共20个变量");
    const int a = simple.cbFilter->findText(QStringLiteral("A"), Qt::MatchContains);
    ASSERT_GE(a, 0);
    // The current row 5 lies beyond the two rows filter A leaves, so it is moved to row 1, the
    // last remaining one.
    simple.grid->setCurrentIndex(simple.model->index(5, dcName));
    simple.cbFilter->setCurrentIndex(a);
    EXPECT_EQ(simple.Rows().size(), 2u);
    // The current cell stays within the rows a filter leaves.
    EXPECT_EQ(simple.grid->currentIndex().row(), 1);
    EXPECT_EQ(simple.CurrentVar(), simple.GetRowItem(1));
    EXPECT_EQ(simple.lbHint->text().toStdString(), "共20个变量, 当前显示2个, 过滤变量组(A)");
    for (int c = 0; c < kSimpleCols; ++c) EXPECT_FALSE(simple.model->index(0, c).flags() & Qt::ItemIsEditable);
    simple.btnNoFilter->click();
    EXPECT_EQ(simple.Rows().size(), 20u);
}

TEST(DictGrid, ColumnLayoutIsKeptWhenItFits) {
    GridEnv g;
    // A throwaway frame gets its layout changed; its destruction writes that layout to the ini,
    // and the text computed here must match what was written.
    const UString good = [] {
        QHeaderView h(Qt::Horizontal);
        TfraDictTable f;
        f.grid->setColumnWidth(dcComment, 211);
        f.grid->horizontalHeader()->moveSection(dcComment, 0);
        return HeaderLayoutText(*f.grid->horizontalHeader());
    }();   // the frame's end wrote it
    EXPECT_EQ(nd::shell::EditorIni().ReadString(u"DictGrid", u"Width", u""), good);
    // The stored text starts with a column count and '#'; "14#" with too few widths, another
    // count, or an empty string all fall back to the default, comment width 110 with the id column
    // first.
    const struct { UString stored; int width; int firstShown; } cases[] = {
        {good, 211, dcComment},
        {u"13#" + good.substr(3), 110, dcId},      // another column count
        {u"14#1,2,3", 110, dcId},                  // too few widths
        {u"", 110, dcId},
    };
    for (const auto& c : cases) {
        nd::shell::EditorIni().WriteString(u"DictGrid", u"Width", c.stored);
        TfraDictTable f;
        EXPECT_EQ(f.grid->columnWidth(dcComment), c.width) << nd::ToUtf8(c.stored);
        EXPECT_EQ(f.grid->horizontalHeader()->logicalIndex(0), c.firstShown) << nd::ToUtf8(c.stored);
    }
}

TEST(DictGrid, EditorsOnTheView) {
    GridEnv g;
    Num(g.env, u"i", VarKind::Int, 0, 10, u"B")->Value = 3;
    g.env.Add(u"s", VarKind::Str);
    g.Attach();
    g.frame->show();
    QTableView* v = g.frame->grid;
    // The open editor of a cell (closed ones wait for their deletion, hidden).
    auto editAt = [&]<class W>(const UString& name, int col, W*) -> W* {
        const QModelIndex i = g.frame->model->index(g.RowOf(name), col);
        v->setCurrentIndex(i);
        v->scrollTo(i);
        v->edit(i);
        for (W* w : v->viewport()->findChildren<W*>())
            if (w->isVisible()) return w;
        return nullptr;
    };
    // The value of an integer: typed in the line editor and committed with Return.
    auto* e = editAt(u"i", dcValue, (QLineEdit*)nullptr);
    ASSERT_NE(e, nullptr);
    // The value editor limits its length to kMaxNumberText and rejects the letter in "8x".
    EXPECT_EQ(e->maxLength(), kMaxNumberText);
    e->selectAll();
    QTest::keyClicks(e, QStringLiteral("8x"));   // the letter is refused by the editor
    EXPECT_EQ(e->text(), QStringLiteral("8"));
    QTest::keyClick(e, Qt::Key_Return);
    // The delegate commits through a queued call, so events must be processed before the new value
    // is read.
    QApplication::processEvents();   // the delegate commits queued
    EXPECT_EQ(g.env.dict->FindItem(u"i")->Value, 8) << Errors(g.env.reports);
    // The group list: "(无)" first, then the groups without the system group.
    auto* box = editAt(u"i", dcGroup, (QComboBox*)nullptr);
    ASSERT_NE(box, nullptr);
    QStringList items;
    for (int k = 0; k < box->count(); ++k) items << box->itemText(k);
    // The group list starts with "(无)", then every group except the system one; choosing "(无)"
    // clears the group.
    EXPECT_EQ(items, (QStringList{QStringLiteral("(无)"), QStringLiteral("A"), QStringLiteral("A1"), QStringLiteral("B")}));
    box->setCurrentIndex(0);
    QTest::keyClick(box, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(g.env.dict->FindItem(u"i")->VarGrpName, u"");
    // The options of a string variable offer two entries.
    auto* list = editAt(u"s", dcOptions, (QListWidget*)nullptr);
    ASSERT_NE(list, nullptr);
    // The option list of a string variable offers two entries, matching the two options a string
    // keeps in the stored-cell cases.
    EXPECT_EQ(list->count(), 2);
    // The range columns of a string have no editor.
    EXPECT_FALSE(g.frame->model->index(g.RowOf(u"s"), dcMax).flags() & Qt::ItemIsEditable);
}

TEST(DictGrid, ScreenshotOfAThousandVariables) {
    GridEnv g;
    for (int i = 0; i < 1000; ++i) {
        // VarKind(1 + i % 4) cycles through four kinds, and the groups alternate between A and B.
        DictVar* v = Num(g.env, u"Var" + nd::IntToText(i), VarKind(1 + i % 4), 0, 1000, i % 2 ? u"A" : u"B");
        v->Comment = u"变量说明" + nd::IntToText(i);
    }
    g.Attach();
    g.frame->resize(1100, 640);
    g.frame->show();
    QApplication::processEvents();
    // 1000 added plus 17 system variables.
    EXPECT_EQ(g.frame->DictHint->text().toStdString(), "共1017个变量");
    const std::string path = std::string(ND_GRID_SHOT_DIR) + "/dict_page_1000.png";
    ASSERT_TRUE(g.frame->grab().save(QString::fromStdString(path)));
    // The saved PNG must exceed 10000 bytes.
    EXPECT_GT(std::filesystem::file_size(path), 10000u);
}

}  // namespace

namespace {

// Deleting the checked rows takes their alarms and IO links along, and never a system variable.
TEST(DictGrid, DeleteCheckedTakesTheFollowUps) {
    GridEnv g;
    g.env.Add(u"keep", VarKind::Int);
    g.env.Add(u"withAlarm", VarKind::Int);
    g.env.Add(u"withIO", VarKind::Int);
    g.env.alarms.withAlarm.insert(u"withAlarm");
    g.env.io.items[7] = u"withIO";
    g.Attach();
    g.frame->actDictBatMode->setChecked(true);
    for (const char16_t* n : {u"withAlarm", u"withIO"}) g.env.dict->FindItem(n)->Checked = true;
    g.env.dict->GetItem(0)->Checked = true;
    g.env.log.calls.clear();
    g.boxes.queue = {nd::ui::mrOk};
    g.frame->actDictDelChecked->trigger();
    // Two checked rows are deleted and the checked system variable is skipped: 17 system plus
    // "keep" leaves 18.
    EXPECT_EQ(g.env.dict->GetCount(), 18);
    EXPECT_NE(g.env.dict->FindItem(u"keep"), nullptr);
    EXPECT_NE(g.env.dict->FindItem(u"$Year"), nullptr);
    // The follow-up calls run in this order: the alarm is deleted, IO item 7 is relinked to an
    // empty name, IO is marked modified, then alarms are refilled and saved and the IO view is
    // repainted.
    EXPECT_EQ(g.env.log.calls, (std::vector<std::string>{"alarm.delete withAlarm", "io.link 7 ", "io.modified",
                                                         "alarm.fill", "alarm.save", "io.repaint"}));
    EXPECT_EQ(g.frame->Rows().size(), 18u);
}

}  // namespace
