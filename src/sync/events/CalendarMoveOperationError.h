#pragma once

#include "platform/CaseError.h"

#include <QString>

enum class CalendarMoveOperationErrorCase {
    // A refusal of the move; the error carries the text to show.
    message,
};

// A move stopped by one of its own fixed refusal texts.
class CalendarMoveOperationError
    : public CaseError<CalendarMoveOperationError, CalendarMoveOperationErrorCase>
{
public:
    // The state changed under the move; the sheet must be opened again.
    static inline const QString stateChanged =
        QStringLiteral("状態が変更されたため操作を中止しました。画面を開き直してください。");
    static inline const QString noWriteAccess =
        QStringLiteral("移動元・移動先の書き込み権限を確認できません。");
    static inline const QString updatedOnGoogle =
        QStringLiteral("Google側で予定が更新されています。同期後に開き直してください。");
    static inline const QString identifierInDestination =
        QStringLiteral("移動先に同じ識別子の予定があります。重複を避けるため移動を停止しました。");
    static inline const QString unsentChanges =
        QStringLiteral("移動元・移動先に未送信の変更があります。送信完了後に操作してください。");

    explicit CalendarMoveOperationError(const QString &text) : CaseError(Case::message, text) {}

    QString message() const { return description(); }
    // Only `message` exists, and it has no text of its own.
    static QString sentence(Case) { return {}; }
};
