#pragma once

#include <QObject>
#include <QSettings>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

// Typed access to the user's settings, with a change signal that QSettings lacks.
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

Q_SIGNALS:
    void changed(const QString &key);

private:
    std::unique_ptr<QSettings> m_settings;
};
