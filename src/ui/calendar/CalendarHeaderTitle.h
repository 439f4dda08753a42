#pragma once

#include "ui/calendar/CalendarDisplayMode.h"

#include <QFont>
#include <QList>
#include <QStringList>
#include <QWidget>

// The title of the calendar header: numbers large and light, their units
// ("月", "日") small, the year small and secondary, all on one baseline and
// left-aligned. A week title that lacks room shrinks down to 78 %, and its
// frame is never narrower than that. The parts come from CalendarNavigation's
// titles.
class CalendarHeaderTitle : public QWidget
{
    Q_OBJECT

public:
    explicit CalendarHeaderTitle(QWidget *parent = nullptr);

    // Month titles sit in exactly 104 px; week titles take 150 to 320 px
    // (150 in a compact window), or more where the title needs it at 78 %.
    void setTitle(const QStringList &parts, CalendarDisplayMode mode, bool compact);
    const QStringList &parts() const { return m_parts; }
    // The width the pieces take at their current scale.
    qreal contentWidth() const { return m_naturalWidth; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    enum class Role { number, unit, dash, year };
    struct Piece
    {
        QString text;
        Role role;
        qreal x = 0;
    };

    void relayout();
    // Places the pieces at `scale`; returns their width.
    qreal layOut(qreal scale);
    QFont fontOf(Role role, qreal scale) const;
    QColor colorOf(Role role) const;
    qreal gapBefore(const Piece &piece, qsizetype index) const;

    QStringList m_parts;
    CalendarDisplayMode m_mode = CalendarDisplayMode::month;
    QList<Piece> m_pieces;
    qreal m_scale = 1;
    qreal m_naturalWidth = 0;
};
