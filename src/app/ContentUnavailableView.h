#pragma once

#include "ui/base/EmptyContentView.h"

#include <QString>

class QLabel;

// What a window shows in place of content it cannot offer: the shared empty
// view with a description that is plain text, shown verbatim, and can be
// selected and copied (a start-up error is something to paste into a report).
class ContentUnavailableView : public EmptyContentView
{
    Q_OBJECT

public:
    ContentUnavailableView(const QString &symbol, const QString &title,
                           const QString &description = {}, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString description() const;

private:
    QString m_title;
    QLabel *m_description;
};
