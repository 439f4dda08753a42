#pragma once

#include <QObject>
#include <QSettings>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

// Typed access to the user's settings, with a change signal that QSettings lacks.
//
// The file is checked when it opens. It is damaged when a line cannot be read,
// when it ends inside a line (every line written here ends with a line end,
// so the file was cut there), when it holds a key that is none of the app's
// (SettingsSchema), or when a value does not read as its key's kind. A damaged
// file is first copied, byte for byte, to damagedCopyPath(); then every key
// that did not read well, the one on a cut last line included, is dropped
// and the file is written back with only the rest, so that no damage is
// carried over. Every write is synced at once, so that a file that cannot be
// written is known while the user can still be told, not at exit.
//
// The typed readers return no value when the key is absent or its stored value
// cannot be read as the asked type; each key's owner decides what that means
// (usually its default). They also undo the INI backend's habit of returning
// numbers and Booleans as text and a one-element list as a plain text.
class Settings : public QObject
{
    Q_OBJECT

public:
    // The user's settings file in the standard config folder.
    explicit Settings(QObject *parent = nullptr);
    // A settings file at `iniPath`; tests use a temporary one.
    explicit Settings(const QString &iniPath, QObject *parent = nullptr);
    ~Settings() override;

    bool contains(const QString &key) const;
    QVariant value(const QString &key) const;

    std::optional<QString> string(const QString &key) const;
    std::optional<bool> boolean(const QString &key) const;
    std::optional<qint64> integer(const QString &key) const;
    std::optional<double> number(const QString &key) const;
    std::optional<QStringList> stringList(const QString &key) const;
    std::optional<QVariantMap> map(const QString &key) const;

    // Emits changed(key) only when the stored value really changes.
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);
    void sync();

    QString fileName() const;
    // Where a damaged file is kept as it was found: "<file>.damaged".
    QString damagedCopyPath() const;
    // Whether the file was damaged when it was opened.
    bool wasDamagedAtOpen() const { return m_damagedAtOpen; }
    // Whether a write could not reach the file; the value then lives only in
    // this process.
    bool hasUnsavedChanges() const { return m_unsaved; }

Q_SIGNALS:
    void changed(const QString &key);
    // The first time a write could not reach the file.
    void writeFailed();

private:
    void checkFileAtOpen();
    void rewriteWithout(const QStringList &unreadable);
    void syncWrite();

    std::unique_ptr<QSettings> m_settings;
    bool m_damagedAtOpen = false;
    bool m_unsaved = false;
};
