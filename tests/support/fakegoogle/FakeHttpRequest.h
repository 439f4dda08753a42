#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

using FakeHeaderList = QList<std::pair<QByteArray, QByteArray>>;
using FakeQueryList = QList<std::pair<QString, QString>>;

// One HTTP request as it arrived on the wire.
// - `rawPath` and `rawQuery` keep the bytes exactly as the client sent them
//   (percent-encoding untouched), so tests can check the client's encoding.
// - `query` holds the decoded query items in their order; "+" decodes to a
//   space, as in any form-encoded query, so an unencoded "+" is not the same as
//   "%2B".
// - `pathSegments` are the "/"-separated parts of the path, each decoded on its
//   own, so that "%2F" inside an identifier stays part of that identifier.
struct FakeHttpRequest
{
    QByteArray method;
    QByteArray rawPath;
    QByteArray rawQuery;
    QByteArray httpVersion;
    FakeHeaderList headers;
    QByteArray body;

    QStringList pathSegments;
    FakeQueryList query;

    // The first header of that name, compared without regard to case.
    QByteArray header(QByteArrayView name) const;
    // The first query item of that name (decoded), or no value.
    std::optional<QString> queryValue(const QString &name) const;
    // True when the client asked to close the connection after the answer.
    bool wantsClose() const;

    // Splits `target` ("/path?query") into the raw and decoded parts above.
    // Returns false for a target that is not an absolute path.
    bool setTarget(const QByteArray &target);

    // Decodes "%XX" escapes; with `plusIsSpace`, "+" becomes a space (query form).
    static QString percentDecode(QByteArrayView encoded, bool plusIsSpace);
    // Parses "a=1&b=2" (a query or a form body) into decoded, ordered items.
    static FakeQueryList parseForm(QByteArrayView encoded);
};
