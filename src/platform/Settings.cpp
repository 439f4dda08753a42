#include "platform/Settings.h"

#include "platform/SettingsSchema.h"
#include "platform/StrictNumber.h"

#include <QFile>
#include <QJsonDocument>

using namespace Qt::Literals::StringLiterals;

namespace {

bool isJsonText(const std::optional<QString> &text, bool object)
{
    if (!text)
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    return object ? document.isObject() : document.isArray();
}

// Whether `key` is one of the app's and its value reads as the app writes it.
bool holdsItsKind(const Settings &settings, const QString &key)
{
    using Kind = SettingsSchema::Kind;
    const std::optional<Kind> kind = SettingsSchema::kindOf(key);
    if (!kind)
        return false;
    switch (*kind) {
    case Kind::text:
        return settings.string(key).has_value();
    case Kind::boolean:
        return settings.boolean(key).has_value();
    case Kind::integer:
        return settings.integer(key).has_value();
    case Kind::jsonObject:
        return isJsonText(settings.string(key), true);
    case Kind::jsonArray:
        return isJsonText(settings.string(key), false);
    case Kind::textList:
        // The INI file holds an empty list as an invalid value.
        return settings.stringList(key).has_value() || !settings.value(key).isValid();
    case Kind::map:
        return settings.map(key).has_value();
    }
    return false;
}

// The key of the line the file ends inside of, when it does not end with a
// line end: every line the app writes has one, so the file was cut there and
// the value on that line may be only its beginning. An empty key when the
// line holds none.
std::optional<QString> keyOfCutLastLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty() || bytes.endsWith('\n'))
        return std::nullopt;
    const QByteArray line = bytes.mid(bytes.lastIndexOf('\n') + 1);
    const qsizetype equals = line.indexOf('=');
    return equals < 0 ? QString() : QString::fromUtf8(line.left(equals).trimmed());
}

} // namespace

Settings::Settings(QObject *parent)
    : QObject(parent), m_settings(std::make_unique<QSettings>(
                           QSettings::IniFormat, QSettings::UserScope, u"Dorvik"_s, u"Dorvik"_s))
{
    checkFileAtOpen();
}

Settings::Settings(const QString &iniPath, QObject *parent)
    : QObject(parent), m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
    checkFileAtOpen();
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

QString Settings::damagedCopyPath() const
{
    return fileName() + u".damaged"_s;
}

// Runs before anything can write: the copy holds the file as the user left it.
void Settings::checkFileAtOpen()
{
    // Sections are parsed on first use; reading every key finds a bad line in any.
    const QStringList keys = m_settings->allKeys();
    const std::optional<QString> cutKey = keyOfCutLastLine(fileName());
    QStringList unreadable;
    for (const QString &key : keys) {
        if (key == cutKey || !holdsItsKind(*this, key))
            unreadable.append(key);
    }
    if (m_settings->status() != QSettings::FormatError && !cutKey && unreadable.isEmpty())
        return;
    m_damagedAtOpen = true;
    QFile::remove(damagedCopyPath());
    QFile::copy(fileName(), damagedCopyPath());
    rewriteWithout(unreadable);
}

// Every kept key is set anew, so that the whole file is written again from
// them alone; lines that hold no key go with the rest. A file with nothing to
// keep is emptied.
void Settings::rewriteWithout(const QStringList &unreadable)
{
    for (const QString &key : unreadable)
        m_settings->remove(key);
    const QStringList kept = m_settings->allKeys();
    for (const QString &key : kept)
        m_settings->setValue(key, m_settings->value(key));
    if (kept.isEmpty() && unreadable.isEmpty()) {
        QFile emptied(fileName());
        emptied.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    m_settings->sync();
    // QSettings keeps its first error for good, the format error included;
    // a fresh one over the rewritten file reports later write failures. It
    // fails at once when the file could not be written.
    auto rewritten = std::make_unique<QSettings>(fileName(), QSettings::IniFormat);
    if (rewritten->status() == QSettings::NoError)
        m_settings = std::move(rewritten);
    else
        m_unsaved = true;
}

void Settings::syncWrite()
{
    m_settings->sync();
    if (m_settings->status() != QSettings::AccessError || m_unsaved)
        return;
    m_unsaved = true;
    Q_EMIT writeFailed();
}
