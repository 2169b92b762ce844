// The recipe selection dialog as the operator uses it.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <algorithm>

#include "SelectRecipeDlg.h"
#include "nd/ui/qtext.h"

namespace {

using namespace nd::rt;
using nd::UString;

// Finds a button by its exact text, mnemonic marker included, and returns nullptr when none
// matches.
QPushButton* Button(QDialog& d, const char* text) {
    for (QPushButton* b : d.findChildren<QPushButton*>())
        if (b->text() == QString::fromUtf8(text)) return b;
    return nullptr;
}

TEST(SelectRecipe, NamesSortedAndEachWayOutGivesItsName) {
    // Mixed scripts and letter case, given out of order.
    const std::vector<UString> names{u"批次2", u"b", u"A", u"批次1"};
    enum Way { OkUnselected, OkSelected, DoubleClick, Cancel };
    struct Case {
        Way way;
        int row;  // the row picked, -1 none
        int result;
        bool chosenIsRow;
    } const cases[] = {
        {OkUnselected, -1, QDialog::Accepted, false},  // OK alone: an empty name with OK
        {OkSelected, 2, QDialog::Accepted, true},
        {DoubleClick, 1, QDialog::Accepted, true},
        {Cancel, 3, QDialog::Rejected, false},
    };
    std::vector<UString> sorted = names;
    // std::sort compares UTF-16 code units, so the list must read "A", "b", "批次1", "批次2".
    std::sort(sorted.begin(), sorted.end());
    for (const Case& c : cases) {
        CSelectRecipeDlg dlg(nullptr, u"选择配方项", names);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("选择配方项"));
        QListWidget* list = dlg.List();
        ASSERT_EQ(list->count(), int(sorted.size()));
        for (int i = 0; i < list->count(); ++i) EXPECT_EQ(nd::ui::FromQ(list->item(i)->text()), sorted[size_t(i)]);
        // For OK and Cancel the row is made current directly; the double-click case picks its row
        // with the mouse instead.
        if (c.row >= 0 && c.way != DoubleClick) list->setCurrentRow(c.row);
        switch (c.way) {
            case OkUnselected:
            case OkSelected: QTest::mouseClick(Button(dlg, "确定(&O)"), Qt::LeftButton); break;
            case Cancel: QTest::mouseClick(Button(dlg, "取消(&C)"), Qt::LeftButton); break;
            case DoubleClick: {
                const QRect r = list->visualItemRect(list->item(c.row));
                // A click first, then a double click at the row's centre, as a user's double click
                // arrives.
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
                break;
            }
        }
        EXPECT_EQ(dlg.result(), c.result) << c.way;
        // Cancel gives an empty name even though row 3 was current.
        EXPECT_EQ(dlg.Chosen(), c.chosenIsRow ? sorted[size_t(c.row)] : UString()) << c.way;
    }
}

}  // namespace
