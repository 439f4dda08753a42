#pragma once

#include <QDateTime>
#include <QWidget>

#include <optional>

class QLabel;
class QProgressBar;
class QToolButton;

// The bar under the calendar: each side's last sync time, which doubles as
// the manual sync button, and the automatic sync intervals.
class CalendarStatusBar : public QWidget
{
    Q_OBJECT

public:
    explicit CalendarStatusBar(QWidget *parent = nullptr);

    struct State
    {
        std::optional<QDateTime> taskSyncDate;
        std::optional<QDateTime> calendarSyncDate;
        bool isSyncing = false;
        bool sampleMode = false;
        // Nothing syncs until Dorvik opens again.
        bool syncStopped = false;
    };

    // The button reads syncText of the two dates. While syncing it reads
    // "同期中…" and is disabled; in sample mode it is disabled too. While
    // syncing is stopped nothing offers a sync or promises one: the button
    // keeps only the times of the last syncs, disabled, and the intervals
    // are gone.
    void setState(const State &state);
    QString buttonText() const;
    // While a sync backs off after errors, the intervals give way to the
    // instant of its next attempt, and a click on them syncs now.
    void setNextAttempts(const std::optional<QDateTime> &taskNext,
                         const std::optional<QDateTime> &calendarNext);
    static QString intervalsText(const std::optional<QDateTime> &taskNext,
                                 const std::optional<QDateTime> &calendarNext);

    // "同期: Tasks 10:00:05、Calendar 10:00:30": the time with seconds of
    // each side's date, "未同期" for a side without one; "今すぐ同期" while
    // neither side has one.
    static QString syncText(const std::optional<QDateTime> &taskSyncDate,
                            const std::optional<QDateTime> &calendarSyncDate);

Q_SIGNALS:
    void syncRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QToolButton *m_button = nullptr;
    QLabel *m_intervals = nullptr;
    bool m_isBackingOff = false;
    QProgressBar *m_spinner = nullptr;
};
