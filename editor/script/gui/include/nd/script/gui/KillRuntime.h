// The editor's hidden form with two hot keys: Ctrl+Alt+D stops the runtime, Ctrl+Alt+I
// tells which control and form have the focus. The keys work in every window of the
// editor, modal dialogs included; the platform layer offers no system-wide grab, so they
// do not reach the editor while another program has the keyboard.
#pragma once

#include <QWidget>

#include <functional>

namespace nd::script {

class TfrmKillRuntime final : public QWidget {
public:
    // `kill` stops the runtime; none: E1's KillRuntime without a question.
    explicit TfrmKillRuntime(std::function<void()> kill = {}, QWidget* parent = nullptr);
    ~TfrmKillRuntime() override;

    // The key of a Ctrl+Alt press; false for other keys.
    bool HotKey(int qtKey);
    // "ActiveControl:<class>;\nActiveForm:<class>".
    static QString FocusText();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    std::function<void()> kill_;
};

}  // namespace nd::script
