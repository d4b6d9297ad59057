#pragma once

#include "platform/FileDialogService.h"

namespace vexo {

// QFileDialog, owned by the active window.
class QtFileDialogService : public FileDialogService {
public:
    FileDialogResult show(const FileDialogRequest& request) override;
};

} // namespace vexo
