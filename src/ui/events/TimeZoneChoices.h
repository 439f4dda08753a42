#pragma once

#include "ui/base/EditorPopup.h"

#include <QStringList>

class QLineEdit;
class QListView;
class QStringListModel;

// The popover listing the system's time-zone identifiers, narrowed by a
// search field; choosing one reports it and closes the popover. Each
// opening is a new popover, so the search starts empty.
class TimeZoneChoices : public EditorPopup
{
    Q_OBJECT

public:
    static inline const QString searchPlaceholder = QStringLiteral("地域名を検索（例：Tokyo）");

    TimeZoneChoices(const QString &title, QWidget *owner);

    // Every identifier the system knows, in its order.
    static const QStringList &knownZones();
    static bool isKnownZone(const QString &zoneID);
    // The known identifiers containing `search`, ignoring case; the search
    // is taken as typed, spaces included. An empty search keeps them all.
    static QStringList matching(const QString &search);

    QStringList shownZones() const;
    // As a click on the row of `zoneID` does.
    void choose(const QString &zoneID);

Q_SIGNALS:
    void chosen(const QString &zoneID);

private:
    QLineEdit *m_search = nullptr;
    QListView *m_list = nullptr;
    QStringListModel *m_model = nullptr;
};
