#pragma once

#include "platform/ColorChooserService.h"

namespace vexo {

// The system colour dialog over QColorDialog.
class mdColorChooser : public ColorChooserService {
public:
    std::optional<std::int32_t> chooseColor() override;
};

} // namespace vexo
