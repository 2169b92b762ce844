// Finding a form's controls by their object names.
#pragma once

#include <QDialog>

#include <gtest/gtest.h>

namespace formtest {

template <class T>
T* W(QDialog& d, const char* name) {
    T* w = d.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

}  // namespace formtest
