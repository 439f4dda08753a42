#pragma once

#include <QPointer>
#include <QWidget>

class EditorPopup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QToolButton;
class QVBoxLayout;
struct EventEditorState;

// The recurrence of a new event: whether it repeats, how often, on which
// weekdays and how it ends. It writes the form's series fields and checks
// nothing; the save checks the series it makes. The form must outlive it.
class EventRecurrencePanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int panelWidth = 320;
    static constexpr int collapsedHeight = 46;
    static constexpr int expandedHeight = 365;
    static constexpr int weekdayWidth = 32;
    static constexpr int weekdayHeight = 30;
    static inline const QString title = QStringLiteral("繰り返し設定");

    // `firstWeekday`: the first column of the end-date picker.
    EventRecurrencePanel(EventEditorState &state, Qt::DayOfWeek firstWeekday,
                         QWidget *parent = nullptr);

    // Shows the form's values; the rows follow the switch, the frequency and
    // the ending.
    void refresh();

    // What the controls do, for the controls and for tests.
    void setRepeats(bool repeats);
    void pressWeekday(int weekday);
    void openUntilCalendar();
    void pickUntilDay(const QDate &day);

    QScrollArea *scrollArea() const { return m_scroll; }
    EditorPopup *untilCalendar() const { return m_untilPopup; }
    // 1 = Sunday ... 7 = Saturday, in the form's zone.
    int startWeekday() const;

Q_SIGNALS:
    void edited();
    void closeRequested();

private:
    QWidget *buildFrequencyRow(QWidget *parent);
    QWidget *buildWeekdayRow(QWidget *parent);
    QWidget *buildEndingRows(QWidget *parent);
    bool isWeekdayShown(int weekday) const;
    void changed();

    EventEditorState &m_state;
    Qt::DayOfWeek m_firstWeekday;
    QScrollArea *m_scroll = nullptr;
    QCheckBox *m_repeats = nullptr;
    QWidget *m_details = nullptr;
    QComboBox *m_frequency = nullptr;
    QSpinBox *m_interval = nullptr;
    QWidget *m_weekdayRow = nullptr;
    QList<QToolButton *> m_weekdays;
    QComboBox *m_ending = nullptr;
    QWidget *m_countRow = nullptr;
    QSpinBox *m_count = nullptr;
    QWidget *m_untilRows = nullptr;
    QPushButton *m_untilButton = nullptr;
    QLabel *m_untilDate = nullptr;
    QLabel *m_zoneCaption = nullptr;
    QCheckBox *m_acknowledged = nullptr;
    QPointer<EditorPopup> m_untilPopup;
};
