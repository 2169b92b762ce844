// Key codes in files are Windows virtual-key numbers; this is the one table between
// them and Qt's keys.
#pragma once

#include <QKeyEvent>

namespace nd::ui {

// The virtual-key number of a Qt key (keypad keys with Qt::KeypadModifier), 0 for none.
int VkFromQtKey(int qtKey, Qt::KeyboardModifiers modifiers = {});
inline int VkFromKeyEvent(const QKeyEvent& e) { return VkFromQtKey(e.key(), e.modifiers()); }
// The Qt key of a virtual-key number, 0 for none; keypad numbers give the plain key.
int QtKeyFromVk(int vk);

}  // namespace nd::ui
