#pragma once

#include <QGroupBox>

class QCheckBox;
class QComboBox;
class SegmentedPicker;
class Settings;

// "カレンダー": the zone of new events, tasks in the calendar and the week's
// first day. A stored zone other than the two offered is shown as a third
// choice, as stored; a first weekday outside the two offered shows none.
class CalendarSection : public QGroupBox
{
    Q_OBJECT

public:
    explicit CalendarSection(Settings &settings, QWidget *parent = nullptr);

    void refresh();

private:
    void fillZones(const QString &stored);

    Settings &m_settings;
    QComboBox *m_zone;
    QCheckBox *m_showTasks;
    SegmentedPicker *m_firstWeekday;
};
