/*
 * Drives a QLineEdit with synthetic key and focus events to check that NumEditFilter drops keys
 * its number kind refuses and corrects the text to the range when focus leaves. It also checks
 * that CheckNumKey and CheckNumEdit take the caret, the selection and the text from the widget.
 */
#include "nd/ui/numedit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

#include "nd/ui/qtext.h"

namespace {

// The key code is 0 and only the event text carries the character, which is all the filter needs
// to judge the key.
void Type(QLineEdit& e, QChar c) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(&e, &press);
}

TEST(NumericEdit, FilterRefusesKeysAndExitCheckCorrects) {
    QLineEdit edit;
    auto* filter = new nd::ui::NumEditFilter(&edit, nd::ui::kNumInt, 1000, 1, 65535, 0);
    // Each key is judged against the text so far: '-' after a digit, '.' and 'e' are refused for
    // an integer kind, so only 7, 0, 0 and 0 go in.
    for (QChar c : QStringLiteral("7-0.0e0")) Type(edit, c);
    EXPECT_EQ(edit.text(), QStringLiteral("7000"));
    Type(edit, QChar(u'0'));
    EXPECT_EQ(edit.text(), QStringLiteral("70000"));
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(&edit, &out);
    EXPECT_EQ(edit.text(), QStringLiteral("65535"));
    EXPECT_FALSE(filter->Valid());
    // The second focus-out finds 65535 already in range, so nothing is corrected and Valid turns
    // true.
    QApplication::sendEvent(&edit, &out);
    EXPECT_TRUE(filter->Valid());
}

TEST(NumericEdit, KeyCheckUsesCaretAndSelection) {
    QLineEdit edit(QStringLiteral("1.5"));
    edit.setCursorPosition(1);
    char16_t key = u'.';
    EXPECT_FALSE(nd::ui::CheckNumKey(nd::ui::kNumSignedReal, &edit, key));
    edit.setSelection(1, 2);
    key = u'.';
    EXPECT_TRUE(nd::ui::CheckNumKey(nd::ui::kNumSignedReal, &edit, key));
    EXPECT_TRUE(nd::ui::CheckNumEdit(nd::ui::kNumSignedReal, &edit, 0, 0, 0, 1));
    edit.setText(QStringLiteral("x"));
    EXPECT_FALSE(nd::ui::CheckNumEdit(nd::ui::kNumSignedReal, &edit, 2.5, 0, 0, 1));
    EXPECT_EQ(edit.text(), QStringLiteral("2.5"));
}

}  // namespace
