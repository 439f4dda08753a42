#pragma once

#include <QAccessibleObject>
#include <QAccessibleWidget>

// A popover (an item's details, an editor's choices) as assistive
// technology meets it: a dialog named after what it shows, and a child of
// the application while it is open. Qt lists no popup window among the
// application's children, so a reader would find the popover and the
// controls in it nowhere; the application's interface here adds the open
// ones.
class DetailPopoverAccessible : public QAccessibleWidget
{
public:
    explicit DetailPopoverAccessible(QWidget *popover);

    // Registers the factories of the popovers and of the application; once.
    static void install();

    QString text(QAccessible::Text t) const override;
    // The application, whose child it is, rather than the window it opened
    // from, which does not list it.
    QAccessibleInterface *parent() const override;
};

// The application with its open popovers after its windows.
class ApplicationWithPopoversAccessible : public QAccessibleApplication
{
public:
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;

private:
    static QList<QWidget *> openPopovers();
};
