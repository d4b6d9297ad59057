/*
 * Shows a file request as a modal QFileDialog and returns the chosen path together with its bare
 * file name. The request's filter is first rewritten in Qt's syntax; a cancelled dialog gives a
 * default-made result.
 */
#include "widgets/QtFileDialogService.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

namespace vexo {

namespace {

// "Task List (*.xml)|*.xml" pairs a description with its pattern; Qt shows the description,
// which already names the pattern in brackets.
QString toQtFilter(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    // Steps by pairs, and a last description without a pattern is dropped. For "Task List
    // (*.xml)|*.xml", section() keeps "Task List " up to the bracket, and the entry becomes "Task
    // List (*.xml)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        entries << QStringLiteral("%1 (%2)").arg(parts[i].section(u'(', 0, 0).trimmed(), parts[i + 1]);
    }
    return entries.join(QStringLiteral(";;"));
}

} // namespace

FileDialogResult QtFileDialogService::show(const FileDialogRequest& request) {
    QFileDialog dialog(QApplication::activeWindow(), request.title, request.initDir,
                       toQtFilter(request.filter));
    const bool save = request.mode == FileDialogMode::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // AnyFile lets a save name a file that does not exist yet.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty()) {
        dialog.selectFile(request.fileName);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    const QString path = dialog.selectedFiles().constFirst();
    return {false, path, QFileInfo(path).fileName()};
}

} // namespace vexo
