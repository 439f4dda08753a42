#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One page of a listing. Page tokens are opaque to clients (FakeOpaqueToken):
// they carry the offset of the page within the listing, the listing they
// belong to, and whatever the first page noted for the later ones.
class FakePage
{
public:
    // Reads the page token (none: the first page). A token that is garbled or
    // belongs to another listing is refused with 400, as Google does.
    FakePage(const std::optional<QString> &pageToken, const QString &listing);

    // What the first page noted for the later pages of the same listing.
    const QJsonObject &notes() const { return m_notes; }
    void setNotes(const QJsonObject &notes) { m_notes = notes; }

    // This page's items out of `all`, at most `pageSize` of them. Sets the
    // next page's token when items remain.
    QJsonArray take(const QList<QJsonObject> &all, int pageSize);
    const std::optional<QString> &nextPageToken() const { return m_next; }
    // Adds "nextPageToken" to a listing answer when there is a next page.
    void addNextPageToken(QJsonObject &answer) const;

private:
    QString m_listing;
    qsizetype m_offset = 0;
    QJsonObject m_notes;
    std::optional<QString> m_next;
};
