// The editor's colour box: the shared recently used colours (copied in each time the list
// opens), the common colours with their names, and "自定义..." for any other colour.
#pragma once

#include <QComboBox>

#include <functional>

namespace nd::maker {

class TColorBox : public QComboBox {
public:
    explicit TColorBox(QWidget* parent = nullptr);

    int Color() const;                 // 0x00BBGGRR
    void SetColor(int color);          // adds an entry for a colour not listed
    // Called after the user chose a colour (from the list or a custom one).
    std::function<void(int)> OnChosen;
    // The custom colour dialog (tests replace it); a negative answer is a cancel.
    static std::function<int(QWidget* parent, int current)>& CustomChooser();

    void showPopup() override;
    // Rebuilds the entries: the recent colours first, then the common ones.
    void Refill();

private:
    void Chosen(int index);
    int last_ = 0;  // the colour shown before "自定义..." was picked
};

// The colour of a box that is a TColorBox.
inline int BoxColor(const QComboBox* cb) { return static_cast<const TColorBox*>(cb)->Color(); }
inline void SetBoxColor(QComboBox* cb, int color) { static_cast<TColorBox*>(cb)->SetColor(color); }

}  // namespace nd::maker
