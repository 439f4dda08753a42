#pragma once

#include <QWidget>

class CalendarEventRecord;
class QLabel;
class QPushButton;

// What the editor's save changes for an event of a recurring series (the
// series itself or one occurrence), the two series edits the app makes
// safely, and the way to Google Calendar for what it does not make. The
// buttons are shown locked while the form holds edits or the event has
// pending work; the link always works.
class EventSeriesBanner : public QWidget
{
    Q_OBJECT

public:
    static inline const QString seriesText = QStringLiteral("繰り返し予定のシリーズ");
    // An occurrence's own edit: the editor's save changes this one only.
    static inline const QString occurrenceText = QStringLiteral("繰り返し予定・今回だけを編集");
    static inline const QString refusalText =
        QStringLiteral("全体編集を開く前に、編集中の内容を保存してください。");

    explicit EventSeriesBanner(const CalendarEventRecord &event, QWidget *parent = nullptr);

    // `hasUnsavedChanges` locks and explains; `hasPendingWork` only locks.
    void setLocks(bool hasUnsavedChanges, bool hasPendingWork);

Q_SIGNALS:
    void seriesMetadataRequested();
    void seriesSplitRequested();

private:
    QPushButton *m_wholeSeries = nullptr;
    QPushButton *m_following = nullptr;
    QLabel *m_refusal = nullptr;
};
