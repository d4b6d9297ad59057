#pragma once

#include "platform/MessageBoxService.h"

namespace vexo {

// QMessageBox, owned by the active window.
class QtMessageBoxService : public MessageBoxService {
public:
    MessageAnswer show(const MessageBoxRequest& request) override;
};

} // namespace vexo
