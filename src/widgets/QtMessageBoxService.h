#pragma once

#include "platform/MessageBoxService.h"

namespace vexo {

// QMessageBox, owned by the active window. A Yes/No question is answered by its buttons only;
// so is a choice, a dialog with the items in a list ("lstChoices").
class QtMessageBoxService : public MessageBoxService {
public:
    MessageAnswer show(const MessageBoxRequest& request) override;
    ChoiceAnswer askChoice(const ChoiceRequest& request) override;
};

} // namespace vexo
