#pragma once

#include <QPushButton>

class QLabel;

// A plain button that reads as a row: its title, then the zone identifier
// on one line and a chevron, the whole row clickable.
class ZoneButton : public QPushButton
{
    Q_OBJECT

public:
    ZoneButton(const QString &title, int width, QWidget *parent = nullptr);

    QString zoneID() const { return m_zoneID; }
    void setZoneID(const QString &zoneID);

    QSize sizeHint() const override;

private:
    QString m_title;
    QString m_zoneID;
    QLabel *m_zone = nullptr;
    int m_zoneWidth = 0;
};
