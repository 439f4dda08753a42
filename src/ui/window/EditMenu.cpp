#include "EditMenu.h"

#include "sync/taskqueue/RefusableUndoCommand.h"
#include "ui/base/SpokenMessage.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextEdit>
#include <QUndoStack>

using namespace Qt::Literals::StringLiterals;

namespace {

// What the focused text field allows; nothing when the focus is elsewhere.
struct TextFieldState
{
    QWidget *field = nullptr;
    bool hasSelection = false;
    bool isEditable = false;
    // A password field lets nothing out.
    bool mayCopy = true;
};

template<typename Edit> TextFieldState documentState(Edit *edit)
{
    return {edit, edit->textCursor().hasSelection(), !edit->isReadOnly(), true};
}

TextFieldState focusedTextField()
{
    QWidget *focus = QApplication::focusWidget();
    if (auto *line = qobject_cast<QLineEdit *>(focus))
        return {line, line->hasSelectedText(), !line->isReadOnly(),
                line->echoMode() == QLineEdit::Normal};
    if (auto *text = qobject_cast<QTextEdit *>(focus))
        return documentState(text);
    if (auto *plain = qobject_cast<QPlainTextEdit *>(focus))
        return documentState(plain);
    return {};
}

bool clipboardHasText()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

} // namespace

EditMenu::EditMenu(QUndoStack &stack, QWidget *parent) : QMenu(menuTitle, parent)
{
    setObjectName(u"editMenu"_s);
    m_undo = addStepAction(undoText, stack.undoText(), stack.canUndo());
    m_undo->setObjectName(u"undoAction"_s);
    m_undo->setShortcut(QKeySequence::Undo);
    connect(m_undo, &QAction::triggered, &stack, &QUndoStack::undo);
    connect(&stack, &QUndoStack::canUndoChanged, m_undo, &QAction::setEnabled);
    connect(&stack, &QUndoStack::undoTextChanged, m_undo,
            [this](const QString &step) { m_undo->setText(stepText(step, undoText)); });
    m_redo = addStepAction(redoText, stack.redoText(), stack.canRedo());
    m_redo->setObjectName(u"redoAction"_s);
    connect(m_redo, &QAction::triggered, &stack, &QUndoStack::redo);
    connect(&stack, &QUndoStack::canRedoChanged, m_redo, &QAction::setEnabled);
    connect(&stack, &QUndoStack::redoTextChanged, m_redo,
            [this](const QString &step) { m_redo->setText(stepText(step, redoText)); });
    m_redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    // A step the store refuses stays offered, rather than being spent.
    for (QAction *action : {m_undo, m_redo})
        disconnect(action, &QAction::triggered, &stack, nullptr);
    connect(m_undo, &QAction::triggered, &stack, [this, &stack] { runStep(stack, true); });
    connect(m_redo, &QAction::triggered, &stack, [this, &stack] { runStep(stack, false); });
    for (QAction *action : {m_undo, m_redo}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    sayWhenDisabled(*m_undo, nothingToUndoText);
    sayWhenDisabled(*m_redo, nothingToRedoText);
    addSeparator();
    m_cut = addTextAction(u"切り取り"_s, u"cutAction"_s, QKeySequence::Cut, "cut");
    m_copy = addTextAction(u"コピー"_s, u"copyAction"_s, QKeySequence::Copy, "copy");
    m_paste = addTextAction(u"貼り付け"_s, u"pasteAction"_s, QKeySequence::Paste, "paste");

    connect(this, &QMenu::aboutToShow, this, &EditMenu::updateTextActions);
    connect(qApp, &QApplication::focusChanged, this, &EditMenu::updateTextActions);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            &EditMenu::updateTextActions);
    updateTextActions();
}

// A disabled item's key does nothing at all, and a step that was never
// registered (a task moved to another category) left the key silent: while
// the item is disabled, its key tells a reader there is nothing to run.
void EditMenu::sayWhenDisabled(QAction &action, const QString &text)
{
    QWidget *window = parentWidget();
    if (!window)
        return;
    auto *key = new QShortcut(action.shortcut(), window);
    key->setContext(Qt::WindowShortcut);
    key->setEnabled(!action.isEnabled());
    connect(&action, &QAction::enabledChanged, key,
            [key](bool enabled) { key->setEnabled(!enabled); });
    connect(key, &QShortcut::activated, window,
            [window, text] { SpokenMessage::say(*window, text); });
}

// A step run says which it was, 「タスクの完了状態を取り消しました」: the keys
// stay where they were, the item it changed may be out of sight, and it may
// not be the change the user meant (a task moved to another category makes
// no step, so Ctrl+Z after it takes back the step before).
void EditMenu::runStep(QUndoStack &stack, bool undo)
{
    const QString step = undo ? stack.undoText() : stack.redoText();
    const int before = stack.index();
    if (undo)
        RefusableUndoCommand::undoOn(stack);
    else
        RefusableUndoCommand::redoOn(stack);
    // A step the store refused stays in its place and said nothing new.
    if (stack.index() != before && parentWidget())
        SpokenMessage::say(*parentWidget(), stepText(step, undo ? undoneText : redoneText));
}

// Japanese names the step before the verb: 「予定の編集を取り消す」.
QString EditMenu::stepText(const QString &step, const QString &verb)
{
    return step.isEmpty() ? verb : step + u"を"_s + verb;
}

QAction *EditMenu::addStepAction(const QString &verb, const QString &step, bool enabled)
{
    auto *action = new QAction(stepText(step, verb), this);
    action->setEnabled(enabled);
    return action;
}

QAction *EditMenu::addTextAction(const QString &text, const QString &name,
                                 QKeySequence::StandardKey key, const char *slot)
{
    QAction *action = addAction(text);
    action->setObjectName(name);
    // A text field takes these keys itself; the shortcut shows them in the menu.
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [slot] {
        if (QWidget *field = focusedTextField().field)
            QMetaObject::invokeMethod(field, slot);
    });
    return action;
}

void EditMenu::updateTextActions()
{
    const TextFieldState state = focusedTextField();
    m_cut->setEnabled(state.hasSelection && state.isEditable && state.mayCopy);
    m_copy->setEnabled(state.hasSelection && state.mayCopy);
    m_paste->setEnabled(state.isEditable && clipboardHasText());
}
