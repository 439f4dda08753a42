#pragma once

#include <QWidget>

class QLabel;

// The strip at the top of the main window while the store file could not be
// opened: the window then works on a store in memory, and the strip says so
// for as long as the run lasts. The description is plain text, shown
// verbatim, and can be selected and copied into a report.
class StoreFailureNotice : public QWidget
{
    Q_OBJECT

public:
    StoreFailureNotice(const QString &title, const QString &description, QWidget *parent = nullptr);

    QString title() const;
    QString description() const;

private:
    QLabel *m_title;
    QLabel *m_description;
};
