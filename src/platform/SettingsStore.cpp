#include "platform/SettingsStore.h"

#include <QSettings>

namespace vexo {

QtSettingsStore::QtSettingsStore(const QString& applicationName)
    : settings_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, applicationName,
                                            applicationName)) {}

QtSettingsStore::QtSettingsStore(std::unique_ptr<QSettings> settings) : settings_(std::move(settings)) {}

std::unique_ptr<QtSettingsStore> QtSettingsStore::atFile(const QString& iniPath) {
    return std::unique_ptr<QtSettingsStore>(
        new QtSettingsStore(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)));
}

QtSettingsStore::~QtSettingsStore() = default;

QString QtSettingsStore::read(const QString& section, const QString& key, const QString& fallback) const {
    return settings_->value(section + u'/' + key, fallback).toString();
}

void QtSettingsStore::write(const QString& section, const QString& key, const QString& value) {
    settings_->setValue(section + u'/' + key, value);
    settings_->sync();
}

} // namespace vexo
