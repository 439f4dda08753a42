#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The one filter every link of the notes passes before it is shown or opened:
// http or https (any letter case) with a host and without user name or
// password, or a mailto address with something after the colon. Everything
// else (relative targets, file, data, tel, script schemes) is refused.
bool isSafeLink(const QUrl &url);

// The safe target of an anchor start tag (the whole tag text): the value of
// its first href attribute, with entities decoded and outer white space
// trimmed. No value when there is no href, it does not parse, or it is unsafe.
std::optional<QUrl> safeHref(const QString &tagText);
