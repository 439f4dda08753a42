#pragma once

#include <QList>
#include <QString>
#include <QUrl>

// An address found in running text, as UTF-16 offsets.
struct DetectedLink
{
    qsizetype start = 0;
    qsizetype length = 0;
    QUrl url;

    friend bool operator==(const DetectedLink &, const DetectedLink &) = default;
};

// Finds web and mail addresses in plain text, left to right, in one pass:
// "http://" and "https://" addresses, bare host names such as
// "www.example.com" or "example.co.jp/path" (given the http scheme), and mail
// addresses (given as mailto). An address ends at white space, at a character
// outside printable ASCII (Japanese text around it stays out) and loses
// trailing sentence punctuation. Nothing here judges safety.
QList<DetectedLink> detectLinks(const QString &text);
