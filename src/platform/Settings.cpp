#include "platform/Settings.h"

#include "platform/StrictNumber.h"

#include <QFile>

using namespace Qt::Literals::StringLiterals;

Settings::Settings(QObject *parent)
    : QObject(parent), m_settings(std::make_unique<QSettings>(
                           QSettings::IniFormat, QSettings::UserScope, u"Dorvik"_s, u"Dorvik"_s))
{
    keepCopyOfDamagedFile();
}

Settings::Settings(const QString &iniPath, QObject *parent)
    : QObject(parent), m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
    keepCopyOfDamagedFile();
}

Settings::~Settings() = default;

bool Settings::contains(const QString &key) const
{
    return m_settings->contains(key);
}

QVariant Settings::value(const QString &key) const
{
    return m_settings->value(key);
}

std::optional<QString> Settings::string(const QString &key) const
{
    const QVariant stored = value(key);
    if (stored.typeId() != QMetaType::QString)
        return std::nullopt;
    return stored.toString();
}

std::optional<bool> Settings::boolean(const QString &key) const
{
    const QVariant stored = value(key);
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    if (stored.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = stored.toString();
    if (text == "true"_L1)
        return true;
    if (text == "false"_L1)
        return false;
    return std::nullopt;
}

std::optional<qint64> Settings::integer(const QString &key) const
{
    const QVariant stored = value(key);
    switch (stored.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return stored.toLongLong();
    case QMetaType::QString:
        return parseStrictInteger(stored.toString());
    default:
        return std::nullopt;
    }
}

std::optional<double> Settings::number(const QString &key) const
{
    const QVariant stored = value(key);
    switch (stored.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return stored.toDouble();
    case QMetaType::QString:
        return parseStrictDecimal(stored.toString());
    default:
        return std::nullopt;
    }
}

std::optional<QStringList> Settings::stringList(const QString &key) const
{
    const QVariant stored = value(key);
    if (stored.typeId() == QMetaType::QString)
        return QStringList{stored.toString()};
    if (stored.typeId() == QMetaType::QStringList)
        return stored.toStringList();
    if (stored.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList texts;
    for (const QVariant &element : stored.toList()) {
        if (element.typeId() != QMetaType::QString)
            return std::nullopt;
        texts.append(element.toString());
    }
    return texts;
}

std::optional<QVariantMap> Settings::map(const QString &key) const
{
    const QVariant stored = value(key);
    if (stored.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return stored.toMap();
}

void Settings::setValue(const QString &key, const QVariant &value)
{
    if (m_settings->contains(key) && m_settings->value(key) == value)
        return;
    m_settings->setValue(key, value);
    syncWrite();
    Q_EMIT changed(key);
}

void Settings::remove(const QString &key)
{
    if (!m_settings->contains(key))
        return;
    m_settings->remove(key);
    syncWrite();
    Q_EMIT changed(key);
}

void Settings::sync()
{
    syncWrite();
}

QString Settings::fileName() const
{
    return m_settings->fileName();
}

// Runs before anything can write: the copy holds the file as the user left it.
void Settings::keepCopyOfDamagedFile()
{
    // Sections are parsed on first use; reading every key finds a bad line in any.
    m_settings->allKeys();
    if (m_settings->status() != QSettings::FormatError)
        return;
    m_damagedAtOpen = true;
    const QString copy = fileName() + u".damaged"_s;
    QFile::remove(copy);
    QFile::copy(fileName(), copy);
}

void Settings::syncWrite()
{
    m_settings->sync();
    if (m_settings->status() != QSettings::AccessError || m_unsaved)
        return;
    m_unsaved = true;
    Q_EMIT writeFailed();
}
