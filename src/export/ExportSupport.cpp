#include "export/ExportSupport.h"

#include "platform/MessageBoxService.h"

#include <exception>

namespace vexo::exportSupport {

void runReported(const QString& prefix, MessageBoxService& messages, const std::function<void()>& body) {
    QString failure;
    try {
        body();
        return;
    } catch (const xml::XmlError& error) {
        failure = error.description();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    messages.showError(prefix + failure);
}

QString childText(const xml::Node& task, const QString& name) {
    return task.requireChild(name).text();
}

const CategoryLook& CategoryLooks::look(const QString& id) {
    auto found = looks_.constFind(id);
    if (found == looks_.constEnd()) {
        found = looks_.insert(id, table_.getParamByCategoryID(id));
    }
    return *found;
}

} // namespace vexo::exportSupport
