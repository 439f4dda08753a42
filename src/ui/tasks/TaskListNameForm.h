#pragma once

#include "ui/base/DorvikThemeAccent.h"

#include <QString>
#include <QWidget>

#include <optional>

class DorvikPrimaryButton;
class QLabel;
class QLineEdit;
class QPushButton;

// The name field of the manager sheet: it makes a new list, or renames the
// list it was given. Its button needs a name that is not blank, and for a
// new list also that creating is not blocked. Return in the field presses
// the button when it is enabled.
//
// Escape in the field never drops a name the user typed: while the field
// holds anything but what it opened with, Escape does nothing (キャンセル
// still leaves the rename). In an untouched rename it leaves the rename;
// in an untouched new name it goes on to the sheet, which closes.
class TaskListNameForm : public QWidget
{
    Q_OBJECT

public:
    explicit TaskListNameForm(const DorvikThemeAccent &accent, QWidget *parent = nullptr);

    // The list being renamed; none while the form makes a new list.
    const std::optional<QString> &editingListID() const { return m_editingListID; }
    QString name() const;
    // Renames `listID`, starting from `name`; none goes back to an empty new list.
    void setEditing(const std::optional<QString> &listID, const QString &name = {});
    void setCreationBlocked(bool blocked);
    // Puts the keyboard in the name field, with the whole name selected.
    void focusName();

Q_SIGNALS:
    void saveRequested();
    // Escape left the untouched rename of `listID`; the form makes a new list again.
    void renameLeft(const QString &listID);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshControls();
    // Whether Escape was used up here, and not to go on to the sheet.
    bool takeEscape();

    std::optional<QString> m_editingListID;
    // What the field held when the form last started a new name or a rename.
    QString m_openingName;
    bool m_creationBlocked = false;
    QLabel *m_heading;
    QLineEdit *m_name;
    QPushButton *m_cancel;
    DorvikPrimaryButton *m_save;
};
