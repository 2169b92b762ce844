/*
 * Gives the one AlarmEditorActions object, made on first call.
 */
#include "nd/alarms/AlarmEditorActions.h"

namespace nd::alarms {

AlarmEditorActions& EditorActions() {
    static AlarmEditorActions a;
    return a;
}

}  // namespace nd::alarms
