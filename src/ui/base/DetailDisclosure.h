#pragma once

#include "ui/base/DisclosureGroup.h"

class QLabel;

// A message's technical detail (an API's status, SQLite's or the parser's
// own words) under a collapsed 「詳細」, in the secondary colour, selectable
// so that it can be copied into a report. Hidden while there is none.
class DetailDisclosure : public DisclosureGroup
{
    Q_OBJECT

public:
    // The group is named `name` + "Details", its text `name` + "DetailText".
    DetailDisclosure(const QString &name, const QFont &font, QWidget *parent = nullptr);

    // The detail of `message` (see messageDetail()); a new detail starts
    // collapsed.
    void setMessage(const QString &message);
    QString detail() const;

private:
    QLabel *m_text = nullptr;
};
