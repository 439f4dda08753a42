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

    // The later of two sync dates; none when both are absent.
    static std::optional<QDateTime> lastSyncDate(const std::optional<QDateTime> &taskSyncDate,
                                                 const std::optional<QDateTime> &calendarSyncDate);
    static QString syncText(const std::optional<QDateTime> &lastSyncDate);

Q_SIGNALS:
    void syncRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QToolButton *m_button = nullptr;
    QProgressBar *m_spinner = nullptr;
};
