#pragma once

#include <QListWidget>

// The list inside a popover where one thing is chosen (a task's list, an
// event's calendar). It answers the keys as a drop-down's list does: it
// takes them when the popover opens, on the row chosen so far; ↑ ↓ Home
// End move, Return or a click chooses, Escape closes the popover. Each row
// reads its title to a screen reader, and the reader hears the row the keys
// are on, as it does in a drop-down.
class PopupChoiceList : public QListWidget
{
    Q_OBJECT

public:
    explicit PopupChoiceList(QWidget *parent);

    // Adds a row standing for `id` that reads `title`. With `drawn`, the
    // row shows that widget instead of the bare title; clicks pass through
    // it to the row.
    QListWidgetItem *addChoice(const QString &id, const QString &title, int height,
                               QWidget *drawn = nullptr);
    // The id a row stands for.
    static QString idOf(const QListWidgetItem &item);

    // Puts the keys on the row of `id`, or on the first row when none
    // stands for it.
    void takeKeys(const QString &id);

Q_SIGNALS:
    void chosen(const QString &id);

private:
    void showSelection();
};
