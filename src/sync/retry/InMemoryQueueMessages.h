#pragma once

#include <QString>

// What the task and event queues say when they will send a change again
// while the application runs on a store in memory. Nothing is saved on the
// device then, so the words of a store file ("ローカル保存済み") would not be
// true; these say instead that the change lives only in memory and goes
// when the application quits.
class InMemoryQueueMessages
{
public:
    static inline const QString taskRetry =
        QStringLiteral("タスクの送信に失敗しました。自動再試行しますが、変更は一時的なメモリ上に"
                       "しかなく、終了すると失われます。");
    static inline const QString taskCreateOutcomeUnknown =
        QStringLiteral("タスクの作成結果を確認できませんでした。二重に作成しないよう、Google側を"
                       "確認してから送り直します。変更は一時的なメモリ上にしかなく、終了すると"
                       "失われます。");
    static inline const QString eventRetry =
        QStringLiteral("予定の送信に失敗しました。自動再試行しますが、変更は一時的なメモリ上に"
                       "しかなく、終了すると失われます。");
    static inline const QString eventCreateOutcomeUnknown =
        QStringLiteral("予定の作成結果を確認できませんでした。二重に作成しないよう、Google側を"
                       "確認してから送り直します。変更は一時的なメモリ上にしかなく、終了すると"
                       "失われます。");
};
