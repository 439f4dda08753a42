#include "ui/tasks/TaskListManagerRow.h"

#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/MenuPlacement.h"
#include "ui/tasks/OneLineLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

#include <algorithm>
#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int iconSize = 16;
constexpr int buttonSize = 22;

QColor rowFill(const QPalette &palette)
{
    QColor fill = palette.color(QPalette::Text);
    fill.setAlphaF(0.025F);
    return fill;
}

QIcon tinted(const QString &symbol, const QColor &color)
{
    QPixmap pixmap = DorvikTheme::icon(symbol).pixmap(iconSize, iconSize);
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    return QIcon(pixmap);
}

} // namespace

TaskListManagerRow::TaskListManagerRow(const QString &remoteID, const QString &title,
                                       bool isVisible, const DorvikThemeAccent &accent,
                                       QWidget *parent)
    : RoundedPanel(rowFill(QPalette()), 9, parent), m_remoteID(remoteID), m_title(title)
{
    setObjectName(u"taskListRow"_s);
    setFill(rowFill(palette()));
    auto *row = new QHBoxLayout(this);
    setFixedHeight(rowHeight);
    const int verticalPadding = (rowHeight - buttonSize) / 2;
    row->setContentsMargins(padding, verticalPadding, padding, verticalPadding);
    row->setSpacing(10);

    auto *icon = new QLabel(this);
    icon->setPixmap(
        tinted(u"list.bullet"_s, DorvikPalette::standingOut(accent.color, palette(),
                                                            DorvikPalette::minimumMarkContrast))
            .pixmap(iconSize, iconSize));
    row->addWidget(icon);

    // A reader meets the row before its buttons: it says which list they are for.
    setAccessibleName(title);
    if (!isVisible)
        setAccessibleDescription(u"非表示"_s);

    auto *name = new OneLineLabel(title, this);
    name->setObjectName(u"rowTitle"_s);
    name->setFont(DorvikTheme::font(DorvikTheme::TextStyle::body));
    row->addWidget(name, 1);

    if (!isVisible) {
        auto *hidden =
            DorvikTheme::plainLabel(u"非表示"_s, DorvikTheme::TextStyle::caption, true, this);
        hidden->setObjectName(u"hiddenListBadge"_s);
        hidden->setWordWrap(false);
        row->addWidget(hidden);
    }

    QToolButton *cleanup =
        addButton(u"archivebox"_s, title + u"の"_s + cleanupText, u"cleanupListButton"_s);
    QToolButton *rename =
        addButton(u"pencil"_s, title + u"の"_s + renameText, u"renameListButton"_s);
    QToolButton *remove =
        addButton(u"trash"_s, title + u"の"_s + deleteText, u"deleteListButton"_s);
    remove->setIcon(tinted(u"trash"_s, DorvikPalette::secondaryText(palette())));
    m_buttons = {cleanup, rename, remove};
    for (QToolButton *button : m_buttons) {
        row->addWidget(button);
        button->installEventFilter(this);
    }
    connect(cleanup, &QToolButton::clicked, this, &TaskListManagerRow::cleanupRequested);
    connect(rename, &QToolButton::clicked, this, &TaskListManagerRow::renameRequested);
    connect(remove, &QToolButton::clicked, this, &TaskListManagerRow::deleteRequested);
}

QToolButton *TaskListManagerRow::addButton(const QString &symbol, const QString &accessibleName,
                                           const QString &objectName)
{
    auto *button = new QToolButton(this);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setIcon(DorvikTheme::icon(symbol));
    button->setIconSize({iconSize, iconSize});
    button->setFixedSize(buttonSize, buttonSize);
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName.toHtmlEscaped());
    // Tab stops at one button of the whole list; the arrows reach the others.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void TaskListManagerRow::setKeyButton(int index)
{
    for (qsizetype at = 0; at < m_buttons.size(); ++at)
        m_buttons.at(at)->setFocusPolicy(at == index ? Qt::TabFocus : Qt::NoFocus);
}

void TaskListManagerRow::focusButton(int index)
{
    const int kept = std::clamp(index, 0, int(m_buttons.size()) - 1);
    setKeyButton(kept);
    m_buttons.at(kept)->setFocus(Qt::TabFocusReason);
    Q_EMIT keysArrived(kept);
}

int TaskListManagerRow::focusedButton() const
{
    for (qsizetype at = 0; at < m_buttons.size(); ++at) {
        if (m_buttons.at(at)->hasFocus())
            return int(at);
    }
    return -1;
}

QMenu *TaskListManagerRow::openMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(u"taskListRowMenu"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const std::array<std::pair<QString, void (TaskListManagerRow::*)()>, 3> entries = {{
        {cleanupText, &TaskListManagerRow::cleanupRequested},
        {renameText, &TaskListManagerRow::renameRequested},
        {deleteText, &TaskListManagerRow::deleteRequested},
    }};
    for (const auto &[text, request] : entries)
        connect(menu->addAction(text), &QAction::triggered, this, request);
    const int focused = focusedButton();
    const QWidget *anchor =
        focused >= 0 ? static_cast<const QWidget *>(m_buttons.at(focused)) : this;
    MenuPlacement::popupAt(*menu, anchor->mapToGlobal(anchor->rect().center()));
    return menu;
}

// A tool button would take the arrows to the next control of the window.
bool TaskListManagerRow::eventFilter(QObject *watched, QEvent *event)
{
    const auto *button = qobject_cast<QToolButton *>(watched);
    if (event->type() == QEvent::KeyPress && button && m_buttons.contains(button) &&
        handleKey(*static_cast<QKeyEvent *>(event)))
        return true;
    return RoundedPanel::eventFilter(watched, event);
}

bool TaskListManagerRow::handleKey(const QKeyEvent &key)
{
    const Qt::KeyboardModifiers modifiers =
        key.modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier);
    if (key.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier) {
        openMenu();
        return true;
    }
    if (modifiers != Qt::NoModifier)
        return false;
    switch (key.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        focusButton(focusedButton() + (key.key() == Qt::Key_Left ? -1 : 1));
        return true;
    case Qt::Key_Up:
        Q_EMIT stepRequested(Step::previous);
        return true;
    case Qt::Key_Down:
        Q_EMIT stepRequested(Step::next);
        return true;
    case Qt::Key_Home:
        Q_EMIT stepRequested(Step::first);
        return true;
    case Qt::Key_End:
        Q_EMIT stepRequested(Step::last);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Q_EMIT renameRequested();
        return true;
    case Qt::Key_Menu:
        openMenu();
        return true;
    default:
        return false;
    }
}

void TaskListManagerRow::changeEvent(QEvent *event)
{
    RoundedPanel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        setFill(rowFill(palette()));
}
