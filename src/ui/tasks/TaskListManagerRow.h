#pragma once

#include "ui/base/DorvikThemeAccent.h"
#include "ui/base/RoundedPanel.h"

#include <QList>
#include <QString>

class QMenu;
class QToolButton;

// One task list in the manager sheet: its title, "非表示" when it is not
// shown, and the buttons that open its clean-up, rename it and ask to delete
// it. It keeps copies of the list's identifier and title, so that it stays
// usable when the record goes with an account switch.
//
// Without a mouse the rows answer the keys of every list in the window: the
// whole list is one Tab stop, on one button of one row (the key button);
// ←/→ move between the row's buttons and Space clicks the one with the keys;
// Return renames the list, the menu key or Shift+F10 opens the row's menu,
// and the rows ask their owner to take the keys up, down, to the first or
// to the last row.
class TaskListManagerRow : public RoundedPanel
{
    Q_OBJECT

public:
    static constexpr int padding = 11;
    // With the list's 4 px gap a row takes 44 px, the pitch the list area is
    // sized by, so that a short list shows whole rows.
    static constexpr int rowHeight = 40;

    enum class Step { previous, next, first, last };
    // The index of the rename button among buttons().
    static constexpr int renameButton = 1;

    static inline const QString cleanupText = QStringLiteral("完了済みを整理");
    static inline const QString renameText = QStringLiteral("名前を変更");
    static inline const QString deleteText = QStringLiteral("削除を確認");

    TaskListManagerRow(const QString &remoteID, const QString &title, bool isVisible,
                       const DorvikThemeAccent &accent, QWidget *parent = nullptr);

    const QString &remoteID() const { return m_remoteID; }
    const QString &title() const { return m_title; }
    QToolButton *cleanupButton() const { return m_buttons.first(); }
    // Clean-up, rename, delete, in the order the arrows walk them.
    const QList<QToolButton *> &buttons() const { return m_buttons; }
    // Makes button `index` the one Tab stops at in this row; -1 for none.
    void setKeyButton(int index);
    // Puts the keys on button `index` (kept within the row) and makes it
    // the key button.
    void focusButton(int index);
    // The button with the keys, or -1.
    int focusedButton() const;
    // Opens the row's menu under the button with the keys, or the row.
    QMenu *openMenu();

Q_SIGNALS:
    void cleanupRequested();
    void renameRequested();
    void deleteRequested();
    void stepRequested(TaskListManagerRow::Step step);
    // The keys moved to button `index` of this row.
    void keysArrived(int index);

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QToolButton *addButton(const QString &symbol, const QString &accessibleName,
                           const QString &objectName);
    bool handleKey(const QKeyEvent &key);

    QString m_remoteID;
    QString m_title;
    QList<QToolButton *> m_buttons;
};
