#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>

// The event colours to choose from: the calendar's own colour, then one
// swatch per colour Google offers, in the order of their IDs' numbers. The
// colours are known only after a sync; until then the panel says so.
class EventColorPalettePanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int panelWidth = 260;
    static constexpr int columns = 6;

    EventColorPalettePanel(const QHash<QString, QString> &palette, const QString &selectedColorID,
                           QWidget *parent = nullptr);

    // The IDs by their decimal value, an ID that is no number counting as 0.
    static QStringList order(const QHash<QString, QString> &palette);
    // The label's text for a chosen ID; empty means the calendar's colour.
    static QString summaryText(const QString &colorID);

Q_SIGNALS:
    // An empty ID chooses the calendar's colour.
    void chosen(const QString &colorID);
};
