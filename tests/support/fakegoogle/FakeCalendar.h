#pragma once

#include "fakegoogle/FakeEvent.h"

#include <QList>
#include <QSet>

// One calendar of an account's calendar list, with its events.
struct FakeCalendar
{
    QString id;
    QString summary;
    QString timeZone = QStringLiteral("Asia/Tokyo");
    QString accessRole = QStringLiteral("owner"); // owner, writer, reader, freeBusyReader
    QString backgroundColor = QStringLiteral("#9fe1e7");
    QString foregroundColor = QStringLiteral("#000000");
    QString colorId = QStringLiteral("14");
    bool primary = false;
    bool hidden = false;
    // The organizer shown on events of a calendar the account does not own.
    QString ownerEmail;

    QList<FakeEvent> events; // in creation order
    QSet<QString> usedIds;   // every event ID the calendar ever held, for 409
    quint64 changeSeq = 0;   // counts writes; sync tokens remember it
    int tokenEpoch = 0;      // raised to expire every sync token issued before

    bool isWritable() const;
    QTimeZone zone() const { return QTimeZone(timeZone.toLatin1()); }
    FakeEvent *find(const QString &eventId);
    const FakeEvent *find(const QString &eventId) const;
    QJsonObject toListEntry() const;
};
