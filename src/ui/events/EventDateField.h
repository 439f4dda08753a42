#pragma once

#include <QAbstractButton>

// One clickable date of the event editor ("開始日" or "終了日"): the short
// date, with its title above it when labelled, on a faint rounded panel. The
// border takes the accent while its picker is open or the pointer is over it.
class EventDateField : public QAbstractButton
{
    Q_OBJECT

public:
    EventDateField(const QString &title, bool labelled, QWidget *parent = nullptr);

    const QString &title() const { return m_title; }
    void setDateText(const QString &shortText, const QString &longText);
    const QString &dateText() const { return m_dateText; }
    void setHighlight(bool hovered, bool active, const QColor &accent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void hoverChanged(bool hovered);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString purpose() const;
    QFont titleFont() const;
    QFont dateFont() const;

    QString m_title;
    bool m_labelled;
    QString m_dateText;
    bool m_hovered = false;
    bool m_active = false;
    QColor m_accent;
};
