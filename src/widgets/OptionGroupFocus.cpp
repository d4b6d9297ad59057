/*
 * Watches radio buttons for focus that arrives by Tab or Shift+Tab and passes it on to the checked
 * sibling; the filter returns false throughout, so each button still gets its own events.
 */
#include "widgets/OptionGroupFocus.h"

#include <QFocusEvent>
#include <QRadioButton>

namespace vexo {

void OptionGroupFocus::add(QRadioButton* option) {
    option->installEventFilter(this);
}

bool OptionGroupFocus::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::FocusIn) {
        return false;
    }
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    auto* option = static_cast<QRadioButton*>(watched);
    if ((reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason) || option->isChecked()) {
        return false;
    }
    // The options of one group are the siblings of one parent.
    for (QRadioButton* sibling :
         option->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly)) {
        // With none checked, the focus stays where Tab put it. A sibling that is watched too comes
        // back through this filter, where isChecked() ends the matter.
        if (sibling->isChecked()) {
            sibling->setFocus(reason);
            break;
        }
    }
    return false;
}

} // namespace vexo
