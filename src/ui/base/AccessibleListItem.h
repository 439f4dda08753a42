#pragma once

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QList>
#include <QRect>
#include <QString>

#include <functional>

// What a painted list tells the keyboard and assistive technology about one
// of its rows, which is no widget of its own: its texts, the buttons painted
// in it and what each does. The actions call the same closures as a click.
struct AccessibleListItem
{
    struct Action
    {
        // QAccessibleActionInterface's pressAction(), toggleAction() or
        // showMenuAction(), or the Japanese name of a button or menu item.
        QString name;
        QString description;
        std::function<void()> run;
    };

    // A button painted inside the row.
    struct Part
    {
        QString name;
        QString description;
        // Names the button across refreshes of the list, whatever its name
        // and place then, so that the keyboard stays on it; empty keeps the
        // place only.
        QString key;
        QAccessible::Role role = QAccessible::Button;
        // In the list's viewport coordinates.
        QRect rect;
        bool isEnabled = true;
        // A task's completion mark: checkable, and its click toggles.
        bool isCompletionMark = false;
        bool isChecked = false;
        std::function<void()> click;
    };

    // Stays the same for the same record across a refresh of the list, so
    // that the keyboard keeps its place.
    QString key;
    QString name;
    QString description;
    QAccessible::Role role = QAccessible::ListItem;
    // In the list's viewport coordinates.
    QRect rect;
    // Section headers and notices are read, but neither focused nor acted on.
    bool isFocusable = true;
    // A task: checked once completed.
    bool isCheckable = false;
    bool isChecked = false;
    QList<Action> actions;
    QList<Part> parts;

    static QString press() { return QAccessibleActionInterface::pressAction(); }
    static QString toggle() { return QAccessibleActionInterface::toggleAction(); }
    static QString showMenu() { return QAccessibleActionInterface::showMenuAction(); }

    // The action called `actionName`, or null.
    const Action *action(const QString &actionName) const
    {
        for (const Action &candidate : actions) {
            if (candidate.name == actionName)
                return &candidate;
        }
        return nullptr;
    }
};
