#pragma once

#include <QString>
#include <memory>

class QSettings;

namespace vexo {

// Per-user settings: a text value addressed by section and key under the application name.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual QString read(const QString& section, const QString& key, const QString& fallback) const = 0;
    virtual void write(const QString& section, const QString& key, const QString& value) = 0;
};

// QSettings in INI format: the user's scope under the application name, or one given file.
class QtSettingsStore : public SettingsStore {
public:
    explicit QtSettingsStore(const QString& applicationName);
    static std::unique_ptr<QtSettingsStore> atFile(const QString& iniPath);
    ~QtSettingsStore() override;

    QString read(const QString& section, const QString& key, const QString& fallback) const override;
    void write(const QString& section, const QString& key, const QString& value) override;

private:
    explicit QtSettingsStore(std::unique_ptr<QSettings> settings);
    std::unique_ptr<QSettings> settings_;
};

} // namespace vexo
