#pragma once

#include "platform/MessageBoxService.h"

namespace vexo {

// QMessageBox, owned by the active window. A Yes/No question is answered by its buttons only.
class QtMessageBoxService : public MessageBoxService {
public:
    MessageAnswer show(const MessageBoxRequest& request) override;
};

} // namespace vexo
