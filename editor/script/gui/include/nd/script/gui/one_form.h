// A form made once on first use and destroyed with the application object.
#pragma once

#include <QCoreApplication>
#include <QPointer>

namespace nd::script {

// The form when it has been made; none before its first use.
template <class Form>
QPointer<Form>& ExistingForm() {
    static QPointer<Form> form;
    return form;
}

template <class Form>
Form& OneForm() {
    QPointer<Form>& form = ExistingForm<Form>();
    if (!form) {
        form = new Form;
        qAddPostRoutine([] { delete ExistingForm<Form>().data(); });
    }
    return *form;
}

}  // namespace nd::script
