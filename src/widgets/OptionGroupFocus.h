#pragma once

#include <QObject>

class QRadioButton;

namespace vexo {

// Tab into a group of option buttons lands on the chosen one, as on the desktop the forms were
// made for; Qt would land on the first of the group. Lives as long as its dialog.
class OptionGroupFocus : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void add(QRadioButton* option);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace vexo
