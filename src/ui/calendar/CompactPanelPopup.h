#pragma once

#include <QFrame>
#include <QPointer>

class Clock;
class DayTaskPanel;
class Settings;

// The day panel of a window too narrow to show it beside the grid: a popup
// of fixed size under the header's panel button. A click elsewhere closes it
// like any popup, and closed() tells the screen.
class CompactPanelPopup : public QFrame
{
    Q_OBJECT

public:
    static constexpr QSize panelSize{320, 560};

    CompactPanelPopup(Settings &settings, const Clock &clock, QWidget *parent);

    DayTaskPanel *panel() const { return m_panel; }
    // Opens under `anchor`, its right edge on the anchor's, kept on the screen.
    void showUnder(const QWidget *anchor);

Q_SIGNALS:
    void closed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    DayTaskPanel *m_panel = nullptr;
    QPointer<const QWidget> m_anchor;
};
