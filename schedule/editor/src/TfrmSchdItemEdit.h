// The entry editor: one entry edited on a working copy, which reaches the entry only when
// the dialog is confirmed and everything in it reads as a valid entry.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

#include "nd/schedule/SchdMgr.h"

namespace nd::schdedit {

class TfrmSchdItemEdit : public QDialog {
public:
    explicit TfrmSchdItemEdit(TNdSchdMgr& mgr, QWidget* parent = nullptr);
    // True when confirmed: the entry then holds the edited values; otherwise unchanged.
    bool EditItem(TSchdItem& e);

    const TSchdItem& Working() const { return w_; }
    // Reads the controls into the working copy; the reason when they do not make an entry.
    QString Confirm();

    QDateEdit* dtStart;
    QComboBox* cbStartTime;
    QWidget* pnlEnd;
    QDateEdit* dtEnd;
    QComboBox* cbEndTime;
    QCheckBox* chkNoEnd;
    QTabWidget* pages;
    QSpinBox* spDays;
    QSpinBox* spWeeks;
    QListWidget* lstWeekdays;
    QRadioButton* rbMonth1;
    QSpinBox* spMonths1;
    QSpinBox* spMonthDay;
    QRadioButton* rbMonth2;
    QSpinBox* spMonths2;
    QComboBox* cbMonthWhich;
    QComboBox* cbMonthKind;
    QRadioButton* rbYear1;
    QSpinBox* spYearMonth1;
    QSpinBox* spYearDay;
    QRadioButton* rbYear2;
    QSpinBox* spYearMonth2;
    QComboBox* cbYearWhich;
    QComboBox* cbYearKind;
    QCheckBox* chkHoliday;
    QCheckBox* chkDelay;
    QTableWidget* grdScripts;
    QPushButton* btnAddScript;
    QPushButton* btnDelScript;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    void AddScriptRow();
    void DeleteScriptRow();
    QComboBox* ScriptCell(int row) const;

private:
    void ShowRule();
    void OnRuleChanged();
    void OnNoEnd();
    void FillScripts();
    void AddScriptRow(const QString& text);
    int TypeOfPage() const;
    void OnOk();

    TNdSchdMgr& mgr_;
    TSchdItem w_;
    bool loading_ = false;
};

}  // namespace nd::schdedit
