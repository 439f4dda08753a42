#pragma once

#include <QDateTime>
#include <QWidget>

#include <optional>

class QLabel;
class QProgressBar;
class QToolButton;

// The bar under the calendar: the last sync time, which doubles as the
// manual sync button, and the automatic sync intervals.
class CalendarStatusBar : public QWidget
{
    Q_OBJECT

public:
    explicit CalendarStatusBar(QWidget *parent = nullptr);

    // "同期: " and the time with seconds of the later date; "今すぐ同期" without one.
    // While syncing the button reads "同期中…" and is disabled; in sample mode
    // it is disabled too.
    void setState(const std::optional<QDateTime> &lastSyncDate, bool isSyncing, bool sampleMode);
    QString buttonText() const;
    // While a sync backs off after errors, the intervals give way to the
    // instant of its next attempt, and a click on them syncs now.
    void setNextAttempts(const std::optional<QDateTime> &taskNext,
                         const std::optional<QDateTime> &calendarNext);
    static QString intervalsText(const std::optional<QDateTime> &taskNext,
                                 const std::optional<QDateTime> &calendarNext);

    // The later of two sync dates; none when both are absent.
    static std::optional<QDateTime> lastSyncDate(const std::optional<QDateTime> &taskSyncDate,
                                                 const std::optional<QDateTime> &calendarSyncDate);
    static QString syncText(const std::optional<QDateTime> &lastSyncDate);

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
