// The program's application object: an exception that escapes a handler into the message
// loop is shown, and the loop goes on. It needs the program's own application object, so
// this test has its own main.
#include <gtest/gtest.h>

#include <QTimer>

#include <cstdlib>
#include <functional>
#include <stdexcept>

#include "SchdApp.h"
#include "SchdQt.h"
#include "nd/ui/dialoghook.h"
#include "nd/ui/kit.h"
#include "nd/ui/qtext.h"

namespace nd::schdedit::test {
namespace {

using nd::ui::DialogHook;

// A receiver whose handler of posted user events runs the given action.
class Receiver : public QObject {
public:
    std::function<void()> onUser;
    int delivered = 0;

protected:
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        ++delivered;
        onUser();
        return true;
    }
};

TEST(SchdApplication, AnEscapingExceptionIsShownAndTheLoopGoesOn) {
    struct {
        std::function<void()> raise;
        const char* shown;
    } const cases[] = {
        {[] { throw std::runtime_error("排程项已被删除"); }, "排程项已被删除"},
        {[] { throw std::out_of_range("vector"); }, "vector"},
        {[] { throw 7; }, "未知错误"},  // not a standard exception
    };
    for (const auto& c : cases) {
        DialogHook hook;
        hook.Answer(DialogHook::Click(u"OK"));
        Receiver failing, next;
        failing.onUser = c.raise;
        next.onUser = [] {};
        bool timerRan = false;
        QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
        QCoreApplication::postEvent(&next, new QEvent(QEvent::User));
        QTimer::singleShot(0, [&timerRan] { timerRan = true; });
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        ASSERT_EQ(hook.Shown().size(), 1u) << c.shown;
        EXPECT_EQ(ToUtf8(hook.Shown()[0].text), c.shown);
        EXPECT_EQ(hook.Shown()[0].caption, nd::ui::FromQ(kAppCaption));
        EXPECT_EQ(failing.delivered, 1);
        EXPECT_EQ(next.delivered, 1) << c.shown;  // the message after it still arrives
        EXPECT_TRUE(timerRan) << c.shown;
    }
}

}  // namespace
}  // namespace nd::schdedit::test

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    nd::schdedit::TSchdApplication app(argc, argv);
    nd::ui::InitDialogKit();
    const int rc = RUN_ALL_TESTS();
    nd::ui::ShutdownDialogKit();
    return rc;
}
