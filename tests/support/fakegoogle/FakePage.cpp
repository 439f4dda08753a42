/*
 * Cuts a listing into pages whose position travels in the token, so nothing is kept between
 * requests. The constructor restores offset and notes from the token, take slices the list and
 * encodes the next token, and addNextPageToken copies that into the answer. Notes must be set
 * before take, which writes them into the token.
 */
#include "fakegoogle/FakePage.h"

#include "fakegoogle/FakeGoogleError.h"
#include "fakegoogle/FakeOpaqueToken.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString tokenKind = u"page"_s;

} // namespace

FakePage::FakePage(const std::optional<QString> &pageToken, const QString &listing)
    : m_listing(listing)
{
    if (!pageToken)
        return;
    const auto content = FakeOpaqueToken::decode(tokenKind, *pageToken);
    const qint64 offset = content ? content->value(u"offset"_s).toInteger(-1) : -1;
    if (!content || content->value(u"listing"_s).toString() != listing || offset < 0)
        throw FakeGoogleError::invalidParameter(u"pageToken"_s, u"Invalid page token value."_s);
    m_offset = offset;
    m_notes = content->value(u"notes"_s).toObject();
}

QJsonArray FakePage::take(const QList<QJsonObject> &all, int pageSize)
{
    // The list may have shrunk since the token was made: offset 4 with 3 items left gives begin 3,
    // count 0 and no next token.
    const qsizetype begin = qMin<qsizetype>(m_offset, all.size());
    const qsizetype count = qMin<qsizetype>(pageSize, all.size() - begin);
    if (begin + count < all.size()) {
        m_next = FakeOpaqueToken::encode(tokenKind, {{u"listing"_s, m_listing},
                                                     {u"offset"_s, qint64(begin + count)},
                                                     {u"notes"_s, m_notes}});
    }
    QJsonArray items;
    for (qsizetype i = begin; i < begin + count; ++i)
        items.append(all[i]);
    return items;
}

void FakePage::addNextPageToken(QJsonObject &answer) const
{
    if (m_next)
        answer.insert(u"nextPageToken"_s, *m_next);
}
