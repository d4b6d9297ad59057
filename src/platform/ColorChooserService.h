#pragma once

#include <cstdint>
#include <optional>

namespace vexo {

// The system colour dialog. The answer is a colour value 0x00BBGGRR, or nothing when cancelled.
class ColorChooserService {
public:
    virtual ~ColorChooserService() = default;
    virtual std::optional<std::int32_t> chooseColor() = 0;
};

} // namespace vexo
