// The alarm editor dialogs: the common part (variable, type, priority, group), the
// discrete dialog, the numeric dialog with its limit and percentage frames.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>

#include <functional>

#include "nd/alarms/AlarmItem.h"
#include "nd/alarms/AlarmRules.h"
#include "nd/ui/dlgbase.h"
#include "nd/ui/numedit.h"

namespace nd::alarms {

class TfrmAlarmEdit : public ui::TfrmCommonDlgBase {
public:
    explicit TfrmAlarmEdit(QWidget* parent = nullptr);
    // True on OK; Cancel puts the definition back as it was when the dialog opened.
    bool Execute(TAlarmItem& item);

    QLineEdit* edtName;
    QLineEdit* edtType;
    QSpinBox* edtAlmPri;
    QComboBox* cbAlmGrp;

protected:
    virtual void LoadFromItem() {}
    virtual bool SaveToItem() { return true; }
    void btnDlgOkClick() override;
    QWidget* Body() const { return body_; }

    TAlarmItem* item_ = nullptr;
    AlarmVarRange range_;
    bool loading_ = false;

private:
    QWidget* body_;
};

class TfrmAlarmDiscEdit : public TfrmAlarmEdit {
public:
    explicit TfrmAlarmDiscEdit(QWidget* parent = nullptr);
    QRadioButton *chkOpen, *chkClose, *chkChange;
    QLineEdit *edtOpen, *edtClose, *edtOpenClose, *edtCloseOpen;

protected:
    void LoadFromItem() override;
    bool SaveToItem() override;

private:
    void ApplyRule();
    QButtonGroup* group_;
};

// One limit: check box, value and message.
class TfraAlmLevel : public QWidget {
public:
    TfraAlmLevel(QWidget* parent, const QString& caption, uint16_t bit, const bool* isReal, double unchecked,
                 std::function<void()> onClick);
    void Load(uint16_t flag, double value, const UString& msg);
    // False when the value is not a number (the frame is then unchecked).
    void Save(uint16_t& flag, double& value, UString& msg);
    bool Checked() const { return chk->isChecked(); }
    QCheckBox* chk;
    QLineEdit* edtVal;
    QLineEdit* edtStr;

private:
    void Enable();
    uint16_t bit_;
    const bool* isReal_;
    double unchecked_;
    std::function<void()> onClick_;
    QPointer<ui::NumEditFilter> filter_;
};

// One value in percent (or the delay in seconds) with an optional message.
class TfraAlmPercent : public QWidget {
public:
    TfraAlmPercent(QWidget* parent, const QString& caption, uint16_t bit, bool hasMsg, std::function<void()> onClick,
                   bool seconds = false);
    void Load(uint16_t flag, double value, const UString& msg);
    void Save(uint16_t& flag, double& value, UString* msg);
    bool Checked() const { return chk->isChecked(); }
    void SetFrameEnabled(bool on);
    QCheckBox* chk;
    QLineEdit* edtVal;
    QLineEdit* edtStr;
    QLabel* lbRange;

private:
    void Enable();
    uint16_t bit_;
    bool hasMsg_;
    std::function<void()> onClick_;
};

class TfrmAlarmAnalogEdit : public TfrmAlarmEdit {
public:
    explicit TfrmAlarmAnalogEdit(QWidget* parent = nullptr);
    TfraAlmLevel *fraLL, *fraL, *fraH, *fraHH;
    TfraAlmPercent *fraDead, *fraDevL, *fraDevH, *fraDevDead, *fraROC, *fraDelay;
    QLineEdit* edtDevTargetVal;
    QComboBox* cbROCTimeUnit;

protected:
    void LoadFromItem() override;
    bool SaveToItem() override;

private:
    void DelayRule();
    void DeviationRule();
    void TimeUnitRule();
    bool isReal_ = false;
    QPointer<ui::NumEditFilter> targetFilter_;
};

// The dialog of the definition's kind (created once).
bool ExecuteAlarmEditor(TAlarmItem& item, QWidget* parent = nullptr);
TfrmAlarmDiscEdit& DiscAlarmDialog();
TfrmAlarmAnalogEdit& AnalogAlarmDialog();
void DestroyAlarmDialogs();

}  // namespace nd::alarms
