#pragma once

#include "platform/MessageBoxService.h"

#include <ostream>

namespace vexo {

// The boxes the program would show, as lines on the error stream: the commands without a
// window report through the same texts as the window.
class StreamMessages : public MessageBoxService {
public:
    explicit StreamMessages(std::ostream& err) : err_(err) {}

    MessageAnswer show(const MessageBoxRequest& request) override;

private:
    std::ostream& err_;
};

} // namespace vexo
