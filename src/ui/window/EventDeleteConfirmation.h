#pragma once

#include <QString>

class CalendarEventRecord;
class QMessageBox;
class QObject;
class QWidget;

// The question asked before an event is deleted. An occurrence of a series
// also offers the ways into the series operations, and its delete button
// says that it deletes this occurrence only.
class EventDeleteConfirmation
{
public:
    // The answers, as the buttons report them through their "answer" property.
    enum Answer { trimSeries, deleteSeries, deleteEvent, cancel };

    static inline const QString singleTitle = QStringLiteral("この予定を削除しますか？");
    static inline const QString recurringTitle = QStringLiteral("繰り返し予定を削除しますか？");
    static inline const QString recurringNote = QStringLiteral(
        "「今回だけ削除」はこの1件だけが対象です。全体操作は別の確認画面へ進みます。");
    static inline const QString trimText = QStringLiteral("今回以降の削除・結果確認…");
    static inline const QString seriesText = QStringLiteral("シリーズ全体の削除・結果確認…");
    static inline const QString deleteText = QStringLiteral("削除");
    static inline const QString deleteOccurrenceText = QStringLiteral("今回だけ削除");
    static inline const QString cancelText = QStringLiteral("キャンセル");

    static QString title(const CalendarEventRecord &event);
    // The event's title, shown verbatim, and for an occurrence the note.
    static QString message(const CalendarEventRecord &event);
    // A plain-text box with the buttons in their order; not yet shown.
    static QMessageBox *make(const CalendarEventRecord &event, QWidget *parent);
    // The answer of a button of a box that make() built.
    static Answer answerOf(const QObject *button);
};
