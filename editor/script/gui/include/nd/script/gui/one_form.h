// A form made once on first use and destroyed with the application object.
#pragma once

#include <QCoreApplication>
#include <QPointer>

namespace nd::script {

template <class Form>
Form& OneForm() {
    static QPointer<Form> form;
    if (!form) {
        form = new Form;
        qAddPostRoutine([] { delete form.data(); });
    }
    return *form;
}

}  // namespace nd::script
