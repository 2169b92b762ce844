// A gtest main for tests with widgets: an offscreen QApplication and the dialog kit.
// A dialog that no test answered fails the test and is cancelled instead of waiting.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

#include "nd/ui/dialoghook.h"
#include "nd/ui/kit.h"
#include "nd/ustring.h"

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    nd::ui::InitDialogKit();
    nd::ui::DialogHook::SetUnansweredHandler([](const nd::ui::ShownDialog& d) {
        ADD_FAILURE() << "a dialog nobody answered: " << nd::ToUtf8(d.caption) << ": " << nd::ToUtf8(d.text);
    });
    const int rc = RUN_ALL_TESTS();
    nd::ui::ShutdownDialogKit();
    return rc;
}
