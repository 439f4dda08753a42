#pragma once

#include <QObject>
#include <QSettings>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

// Typed access to the user's settings, with a change signal that QSettings lacks.
//
// QSettings reads what it can of a damaged file and rewrites the whole file on
// the next write, which would drop the rest. So a file that opens with a format
// error is first copied, byte for byte, to "<file>.damaged". Every write is
// synced at once, so that a file that cannot be written is known while the
// user can still be told, not at exit.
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
    // Whether the file could only be read in part when it was opened.
    bool wasDamagedAtOpen() const { return m_damagedAtOpen; }
    // Whether a write could not reach the file; the value then lives only in
    // this process.
    bool hasUnsavedChanges() const { return m_unsaved; }

Q_SIGNALS:
    void changed(const QString &key);
    // The first time a write could not reach the file.
    void writeFailed();

private:
    void keepCopyOfDamagedFile();
    void syncWrite();

    std::unique_ptr<QSettings> m_settings;
    bool m_damagedAtOpen = false;
    bool m_unsaved = false;
};
