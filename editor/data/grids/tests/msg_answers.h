// Message boxes of the grid tests: every text kept, questions answered from a queue
// (No or Cancel when it is empty).
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "nd/ui/msgbox.h"

struct MsgAnswers {
    MsgAnswers() {
        old = nd::ui::SetMsgBoxHandler([this](int kind, const nd::UString& text) {
            shown.push_back(nd::ToUtf8(text));
            if (kind < nd::ui::kMsgYesNo) return int(nd::ui::mrOk);
            if (queue.empty()) return int(kind == nd::ui::kMsgYesNo ? nd::ui::mrNo : nd::ui::mrCancel);
            const int a = queue.front();
            queue.pop_front();
            return a;
        });
    }
    ~MsgAnswers() { nd::ui::SetMsgBoxHandler(old); }
    std::vector<std::string> shown;
    std::deque<int> queue;
    nd::ui::MsgBoxHandler old;
};
