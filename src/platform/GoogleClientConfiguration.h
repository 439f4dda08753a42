#pragma once

#include <QJsonValue>
#include <QProcessEnvironment>
#include <QString>

// The OAuth client of this installation, as the user provided it. It is never
// part of the source: it comes from the environment variables
// DORVIK_GOOGLE_CLIENT_ID and DORVIK_GOOGLE_CLIENT_SECRET, or else from the
// client file that Google offers for download for a desktop client,
// google-client.json in Dorvik's config folder:
//     {"installed": {"client_id": "....apps.googleusercontent.com",
//                    "client_secret": "...", ...}}
// Each value is taken from the environment when its variable is set and not
// empty, and from the file otherwise. Nothing else in the file is used; in
// particular its endpoint addresses are ignored.
struct GoogleClientConfiguration
{
    // The client ID as found, unchecked: undefined when absent; the file may
    // hold a value of any JSON type there.
    QJsonValue clientID;
    // Empty when absent or not text.
    QString clientSecret;

    // ~/.config/Dorvik/google-client.json (the user's config folder).
    static QString defaultFilePath();
    static GoogleClientConfiguration load();
    static GoogleClientConfiguration load(const QString &filePath,
                                          const QProcessEnvironment &environment);
};
