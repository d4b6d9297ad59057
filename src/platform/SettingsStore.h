#pragma once

#include <QString>

namespace vexo {

// Per-user settings: a text value addressed by section and key under the application name.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual QString read(const QString& section, const QString& key, const QString& fallback) const = 0;
    virtual void write(const QString& section, const QString& key, const QString& value) = 0;
};

// The settings in an INI file as QSettings writes it ("[section]", "key=value", values
// escaped alike), read and written line by line. QSettings itself decodes "@Variant(...)"
// values recursively, so a hostile file could overflow the stack; here a value that is not
// plain text is never decoded: it reads as the fallback and stays in the file as it was.
class IniSettingsStore : public SettingsStore {
public:
    explicit IniSettingsStore(QString iniPath);
    // Where QSettings keeps a user's settings: <config folder>/<name>/<name>.ini.
    static QString userFile(const QString& applicationName);

    QString read(const QString& section, const QString& key, const QString& fallback) const override;
    // Rewrites the file with that one line changed, every other line kept byte for byte. A write
    // that fails is ignored: the next dialog then starts where the one before did.
    void write(const QString& section, const QString& key, const QString& value) override;

private:
    QString path_;
};

} // namespace vexo
