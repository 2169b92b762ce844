// The window's panels: each shows one holding register of its group and, where it is an
// input, lets the user change it. Every change ends with the panel's value stored into its
// own register, as the panel limited it.
#pragma once

#include <QFrame>

#include <array>

#include "nd/vodavo/AddrItem.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QSlider;

namespace nd::vodavo {

// Analogue input/output: an edit and a track bar within minimum..maximum.
class TfraAIBar : public QFrame, public TfraAddrItem {
    Q_OBJECT
public:
    explicit TfraAIBar(QWidget* parent = nullptr);

    bool Load() override;
    void SetValue(int32_t v) override;
    int32_t GetValue() const override;
    void SetEnabled(bool b) override;

    QLabel* lbName;
    QLineEdit* edtValue;
    QSlider* bar1;

private:
    void BarChanged();
    void EditDone();
    bool loading_ = false;  // SetValue moving the bar is no user change
};

// Analogue output: a progress bar, no input.
class TfraAQBar : public QFrame, public TfraAddrItem {
    Q_OBJECT
public:
    explicit TfraAQBar(QWidget* parent = nullptr);

    bool Load() override;
    void SetValue(int32_t v) override;
    int32_t GetValue() const override;

    QLabel* lbName;
    QProgressBar* bar1;
};

// Sixteen bits: two rows of eight check items, the word in hex and decimal.
class TfraDI16 : public QFrame, public TfraAddrItem {
    Q_OBJECT
public:
    explicit TfraDI16(QWidget* parent = nullptr);

    bool Load() override;
    void SetValue(int32_t v) override;
    void SetEnabled(bool b) override;

    QCheckBox* Item(int bit) const { return items_[static_cast<size_t>(bit)]; }

    QLabel* lbName;
    QLabel* lbHex;
    QLabel* lbNum;
    QWidget* chkByteL;
    QWidget* chkByteH;

private:
    void ItemClicked();
    void ShowLabels();
    std::array<QCheckBox*, 16> items_{};
};

}  // namespace nd::vodavo
