#pragma once

#include <QGroupBox>
#include <QList>

#include <memory>

class CalendarRecord;
class ColorSwatchButton;
class ModelContext;
class QLabel;
class QPushButton;
class QVBoxLayout;
class Settings;

// "Dorvikでのカレンダー色": a colour of the user's own for each cached calendar,
// shown only inside the application; Google keeps its colours.
class CalendarColorsSection : public QGroupBox
{
    Q_OBJECT

public:
    CalendarColorsSection(Settings &settings, ModelContext &context, QWidget *parent = nullptr);

    // Rebuilds the rows from the cached calendars.
    void reload();
    // Shows the stored colours on the rows there are.
    void refresh();

private:
    struct Row
    {
        std::shared_ptr<CalendarRecord> calendar;
        QLabel *dot;
        ColorSwatchButton *swatch;
        QPushButton *reset;
    };

    Row makeRow(const std::shared_ptr<CalendarRecord> &calendar);
    void setCalendarColor(const QString &remoteID, const QColor &color);
    void resetCalendarColor(const QString &remoteID);

    Settings &m_settings;
    ModelContext &m_context;
    QVBoxLayout *m_rows;
    QList<Row> m_rowList;
};
