// Each dialog is one form, made on first use under the context's parent and reused.
#pragma once

#include <QPointer>

#include "nd/forms/DataForms.h"

namespace nd::forms {

template <class Form>
Form& Once() {
    static QPointer<Form> f;
    if (!f) f = new Form(Context().parent);
    return *f;
}

}  // namespace nd::forms
