#include "categories/mdColorChooser.h"

namespace vexo {

std::optional<std::int32_t> mdColorChooser::chooseColor() {
    return std::nullopt;
}

} // namespace vexo
