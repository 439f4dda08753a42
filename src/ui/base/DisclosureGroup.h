#pragma once

#include <QWidget>

class QToolButton;
class QVBoxLayout;

// A titled group whose content shows only while it is expanded; it starts
// collapsed. The title is plain text. Space and Return on the title open
// or close it, as a click does.
class DisclosureGroup : public QWidget
{
    Q_OBJECT

public:
    explicit DisclosureGroup(const QString &title, QWidget *parent = nullptr);

    // Where the content goes; its margins and spacing are the caller's.
    QVBoxLayout *contentLayout() const { return m_contentLayout; }
    QToolButton *toggleButton() const { return m_toggle; }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QToolButton *m_toggle;
    QWidget *m_content;
    QVBoxLayout *m_contentLayout;
    bool m_expanded = false;
};
