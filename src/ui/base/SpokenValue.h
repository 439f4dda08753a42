#pragma once

class QString;
class QWidget;

// A button that holds a value (a date, a list, a colour) is read by what it
// is for and what it holds, "タスクの日付、3月1日": a reader that heard only
// its purpose never learnt the value the button shows.
namespace SpokenValue {

// Names `button` after `purpose` and the shown `value` (none: the purpose
// alone); a reader is told only when the name really changes.
void nameButton(QWidget &button, const QString &purpose, const QString &value);

// Gives `widget` the help `help`, shown as its tooltip and read after its
// name. A changed tooltip alone tells a reader nothing, and a reader keeps
// the help it read first: one that names a value went on naming the old one.
void describe(QWidget &widget, const QString &help);

// Names `widget` `name`. Qt tells a reader of every name set, the same one
// too, and views are refreshed on every sync pass: a reader would hear
// unchanged names again and again.
void name(QWidget &widget, const QString &name);

// Gives `widget` the description `description`, told only when it changes,
// for the same reason as a name.
void setDescription(QWidget &widget, const QString &description);

} // namespace SpokenValue
