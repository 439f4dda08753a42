#pragma once

#include "ui/base/DetailLinkOpener.h"
#include "ui/base/TextLinkButton.h"

// A link in a detail popover: plain text in the link colour, an optional
// symbol before it, on one line. A click hands the raw target
// text to DetailLinkOpener with the button's filter.
class DetailLinkButton : public TextLinkButton
{
    Q_OBJECT

public:
    DetailLinkButton(const QString &title, QString rawTarget, DetailLinkOpener::Filter filter,
                     QWidget *parent = nullptr);

    const QString &rawTarget() const { return m_rawTarget; }
    const QString &title() const { return m_title; }

private:
    QString m_title;
    QString m_rawTarget;
    DetailLinkOpener::Filter m_filter;
};
