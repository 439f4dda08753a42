/*
 * Runs one name field in two modes, told apart by whether a list identifier is held: with one it
 * renames, without one it creates. setEditing() switches the mode, and refreshControls() derives
 * heading, buttons and their state from the mode, the text and the block on creating. Saving is
 * left to the owner, which reads the identifier and name when saveRequested arrives and resets the
 * form itself.
 */
#include "ui/tasks/TaskListNameForm.h"

#include "ui/base/DorvikPrimaryButton.h"
#include "ui/tasks/SheetText.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TaskListNameForm::TaskListNameForm(const DorvikThemeAccent &accent, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"nameForm"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_heading = sheetLabel({}, sheetFont(12, QFont::Medium), false, this);
    m_heading->setObjectName(u"nameFormHeading"_s);
    column->addWidget(m_heading);

    auto *row = new QHBoxLayout;
    m_name = new QLineEdit(this);
    m_name->setObjectName(u"listNameField"_s);
    m_name->setPlaceholderText(u"リスト名"_s);
    m_name->setAccessibleName(u"リスト名"_s);
    m_cancel = new QPushButton(u"キャンセル"_s, this);
    m_cancel->setObjectName(u"cancelRenameButton"_s);
    m_cancel->setFlat(true);
    m_save = new DorvikPrimaryButton(u"作成"_s, this);
    m_save->setObjectName(u"saveListButton"_s);
    m_save->setThemeAccent(accent);
    // In a dialog Qt lets Return press an auto-default button. That is turned off, as the event
    // filter decides what Return does.
    for (QPushButton *button : {m_cancel, static_cast<QPushButton *>(m_save)})
        button->setAutoDefault(false);
    row->addWidget(m_name, 1);
    row->addWidget(m_cancel);
    row->addWidget(m_save);
    column->addLayout(row);

    m_name->installEventFilter(this);
    connect(m_name, &QLineEdit::textChanged, this, &TaskListNameForm::refreshControls);
    connect(m_cancel, &QPushButton::clicked, this, [this] { setEditing(std::nullopt); });
    connect(m_save, &QPushButton::clicked, this, &TaskListNameForm::saveRequested);
    refreshControls();
}

QString TaskListNameForm::name() const
{
    return m_name->text();
}

void TaskListNameForm::setEditing(const std::optional<QString> &listID, const QString &name)
{
    // The mode is set before the text, because setText() can call refreshControls() through
    // textChanged.
    m_editingListID = listID;
    m_openingName = name;
    m_name->setText(name);
    // When the new text equals the old one no textChanged is sent, so the refresh is also called
    // directly.
    refreshControls();
}

bool TaskListNameForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_name && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // takeEscape() stands last since it may leave the rename, which must happen for a plain
        // Escape only.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && takeEscape())
            return true;
        // Return does what the button does, and only what it would.
        const bool isReturn = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter on the number pad carries the keypad modifier, which is ignored here.
        if (isReturn && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (m_save->isEnabled())
                m_save->click();
            // The key is used up even when the button is disabled, so it does not reach the
            // dialog.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool TaskListNameForm::takeEscape()
{
    if (m_name->text() != m_openingName)
        return true;
    if (!m_editingListID)
        return false;
    // A copy is needed, because setEditing() clears the member before the signal is sent.
    const QString left = *m_editingListID;
    setEditing(std::nullopt);
    Q_EMIT renameLeft(left);
    return true;
}

void TaskListNameForm::focusName()
{
    m_name->setFocus(Qt::OtherFocusReason);
    m_name->selectAll();
}

void TaskListNameForm::setCreationBlocked(bool blocked)
{
    m_creationBlocked = blocked;
    refreshControls();
}

void TaskListNameForm::refreshControls()
{
    const bool renaming = m_editingListID.has_value();
    m_heading->setText(renaming ? u"リスト名を変更"_s : u"新しいリスト"_s);
    m_cancel->setVisible(renaming);
    m_save->setText(renaming ? u"変更"_s : u"作成"_s);
    const bool hasName = !m_name->text().trimmed().isEmpty();
    // The block concerns new lists; a rename needs just a name with something besides spaces.
    m_save->setEnabled(hasName && (renaming || !m_creationBlocked));
}
