#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// An icon, a title and an optional description, centred: what a window shows
// in place of content it cannot offer. The description is plain text, shown
// verbatim, and can be selected and copied.
class ContentUnavailableView : public QWidget
{
    Q_OBJECT

public:
    ContentUnavailableView(const QString &iconName, const QString &title,
                           const QString &description = {}, QWidget *parent = nullptr);

    QString title() const;
    QString description() const;

private:
    QLabel *m_title;
    QLabel *m_description;
};
