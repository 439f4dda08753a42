#pragma once

#include <QMenu>

class QUndoStack;

// The window's "編集" menu. "取り消す" and "やり直す" run the window's undo
// history and carry the name of the step they would run before the verb
// ("予定の編集を取り消す"); each is disabled while there is none. "切り取り", "コピー"
// and "貼り付け" act on the text field that has the focus, and are disabled where
// they could do nothing. Ctrl+Z or Ctrl+Shift+Z with no step says so, and
// a step run says which it was.
class EditMenu : public QMenu
{
    Q_OBJECT

public:
    static inline const QString menuTitle = QStringLiteral("編集");
    static inline const QString undoText = QStringLiteral("取り消す");
    static inline const QString redoText = QStringLiteral("やり直す");
    static inline const QString nothingToUndoText = QStringLiteral("取り消せる操作はありません");
    static inline const QString nothingToRedoText = QStringLiteral("やり直せる操作はありません");
    static inline const QString undoneText = QStringLiteral("取り消しました");
    static inline const QString redoneText = QStringLiteral("やり直しました");

    // `stack` must outlive the menu.
    EditMenu(QUndoStack &stack, QWidget *parent);

    QAction *undoAction() const { return m_undo; }
    QAction *redoAction() const { return m_redo; }
    QAction *cutAction() const { return m_cut; }
    QAction *copyAction() const { return m_copy; }
    QAction *pasteAction() const { return m_paste; }

    // "予定の編集を取り消す"; the bare verb when there is no step.
    static QString stepText(const QString &step, const QString &verb);

private:
    QAction *addStepAction(const QString &verb, const QString &step, bool enabled);
    QAction *addTextAction(const QString &text, const QString &name, QKeySequence::StandardKey key,
                           const char *slot);
    void updateTextActions();
    void sayWhenDisabled(QAction &action, const QString &text);
    void runStep(QUndoStack &stack, bool undo);

    QAction *m_undo;
    QAction *m_redo;
    QAction *m_cut;
    QAction *m_copy;
    QAction *m_paste;
};
