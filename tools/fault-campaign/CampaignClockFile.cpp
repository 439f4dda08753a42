/*
 * Keeps one time per folder as decimal milliseconds since the epoch and reads it back in UTC. A
 * failed write is not reported: the file from an earlier write stays, and a reader then gets that
 * older time.
 */
#include "fault-campaign/CampaignClockFile.h"

#include "platform/StrictNumber.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

namespace {

QString pathIn(const QString &folder)
{
    return QDir(folder).filePath(u"clock.txt"_s);
}

} // namespace

void CampaignClockFile::write(const QString &folder, const QDateTime &now)
{
    // Whole or not at all: a kill may come at any moment.
    QSaveFile file(pathIn(folder));
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QByteArray::number(now.toMSecsSinceEpoch()));
    // Until here the bytes sit in a temporary file; commit() puts it in the place of clock.txt.
    file.commit();
}

std::optional<QDateTime> CampaignClockFile::read(const QString &folder)
{
    QFile file(pathIn(folder));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto milliseconds = parseAsciiDigits(QString::fromLatin1(file.readAll()));
    // Text that does not parse as digits counts as no time at all.
    if (!milliseconds)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(*milliseconds), Qt::UTC);
}
