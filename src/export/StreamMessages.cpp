/*
 * Writes title and text to the stream and answers Ok without asking anyone.
 */
#include "export/StreamMessages.h"

namespace vexo {

MessageAnswer StreamMessages::show(const MessageBoxRequest& request) {
    err_ << request.title.toStdString() << ": " << request.text.toStdString() << '\n';
    return MessageAnswer::Ok;
}

} // namespace vexo
