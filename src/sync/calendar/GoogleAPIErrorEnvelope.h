#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Google's error body: {"error": {"message": text, ...}}. Read only; the
// other members of the error are ignored.
struct GoogleAPIErrorEnvelope
{
    QString message;

    // No value unless the body is an object whose "error" is an object with a
    // text "message".
    static std::optional<GoogleAPIErrorEnvelope> decode(const QByteArray &body);
};
