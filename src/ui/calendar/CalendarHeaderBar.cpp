/*
 * Builds the calendar screen's top row in the constructor and passes its input on as signals. Each
 * navigation or search shortcut clicks the matching button, so key and mouse reach the same signal
 * by one path, while the add menu's two entries signal through their actions. The setters push
 * state the other way, into child widgets the constructor has already created. The accent is also
 * kept here, because the plus icon is a picture coloured ahead of time and has to be drawn again
 * when the accent or the palette changes.
 */
#include "ui/calendar/CalendarHeaderBar.h"

#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/MenuButton.h"
#include "ui/base/MenuPlacement.h"
#include "ui/calendar/CalendarHeaderTitle.h"
#include "ui/calendar/DisplayModeControl.h"
#include "ui/calendar/HeaderCapsule.h"
#include "ui/calendar/HeaderZoomArea.h"
#include "ui/calendar/NavigationButton.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QShortcut>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int rowHeight = 70;
// The add menu's label frame, and the smaller frame of the other action
// buttons; three of them and the capsule's padding fit the compact frame.
constexpr QSize addButtonSize(36, 36);
constexpr QSize actionButtonSize(32, 30);
// The normal frame holds 32 + 36 = 68 pixels of buttons in 80, the compact one 32 + 32 + 36 = 100
// in 110. A wider button or one more of them needs new frame widths too.
constexpr int actionsWidth = 80;
constexpr int compactActionsWidth = 110;

// A symbol drawn in one colour, for buttons whose style cannot tint it.
QIcon tinted(const QString &symbol, const QColor &color, int size)
{
    QPixmap pixmap = DorvikTheme::icon(symbol).pixmap(size, size);
    QPainter painter(&pixmap);
    // SourceIn keeps the alpha of the symbol already in the pixmap and replaces only its colour.
    // With the default mode the fill would cover the whole square.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    // Painting has to end before the icon takes its copy, since the pixmap is still in use by the
    // painter until then.
    painter.end();
    return QIcon(pixmap);
}

// The menu shows the keys after a tab, as it would a registered shortcut.
QString withKeys(const QString &title, const QKeySequence &keys)
{
    // An empty sequence gives an empty string, so the entry then shows its title with nothing
    // after the tab.
    return title + u'\t' + keys.toString(QKeySequence::NativeText);
}

} // namespace

CalendarHeaderBar::CalendarHeaderBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"calendarHeader"_s);
    setFixedHeight(rowHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(22, 0, 22, 0);
    row->setSpacing(18);

    m_title = new CalendarHeaderTitle(this);
    row->addWidget(m_title);
    row->addWidget(buildNavigation());
    // The only item with a stretch factor: it takes the width left over, which keeps the title and
    // navigation at the left and the mode switch and actions at the right.
    row->addWidget(new HeaderZoomArea(this), 1);

    auto *modeCapsule = new HeaderCapsule(this);
    m_modeControl = new DisplayModeControl(modeCapsule);
    modeCapsule->layout()->addWidget(m_modeControl);
    connect(m_modeControl, &DisplayModeControl::modeChosen, this,
            &CalendarHeaderBar::displayModeChosen);
    row->addWidget(modeCapsule);
    row->addWidget(buildActions());
}

// Each button joins the capsule as it is made, so the order of the calls here is the order on
// screen.
QWidget *CalendarHeaderBar::buildNavigation()
{
    auto *capsule = new HeaderCapsule(this);
    capsule->setObjectName(u"navigationCapsule"_s);
    NavigationButton *previous =
        addNavigationButton(capsule, u"previousButton"_s, QKeySequence(Qt::CTRL | Qt::Key_Left),
                            u"前の週／月（Ctrl+←）"_s);
    previous->setIcon(DorvikTheme::icon(u"chevron.left"_s));
    previous->setAccessibleName(u"前の週または月"_s);
    connect(previous, &NavigationButton::clicked, this, &CalendarHeaderBar::previousRequested);

    NavigationButton *today = addNavigationButton(
        capsule, u"todayButton"_s, QKeySequence(Qt::CTRL | Qt::Key_T), u"今日へ移動（Ctrl+T）"_s);
    today->setText(u"今日"_s);
    connect(today, &NavigationButton::clicked, this, &CalendarHeaderBar::todayRequested);

    NavigationButton *next =
        addNavigationButton(capsule, u"nextButton"_s, QKeySequence(Qt::CTRL | Qt::Key_Right),
                            u"次の週／月（Ctrl+→）"_s);
    next->setIcon(DorvikTheme::icon(u"chevron.right"_s));
    next->setAccessibleName(u"次の週または月"_s);
    connect(next, &NavigationButton::clicked, this, &CalendarHeaderBar::nextRequested);
    return capsule;
}

NavigationButton *CalendarHeaderBar::addNavigationButton(QWidget *capsule, const QString &name,
                                                         const QKeySequence &keys,
                                                         const QString &help)
{
    auto *button = new NavigationButton(capsule);
    button->setObjectName(name);
    button->setToolTip(help);
    // A shortcut of the whole window that clicks at once: a button's own
    // shortcut shows the press for a tenth of a second before it clicks.
    auto *shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
    capsule->layout()->addWidget(button);
    // Remembered so that setAccent can reach every navigation button; a button made without this
    // list would keep its old accent.
    m_navigation.append(button);
    return button;
}

// A button of the actions capsule, added to it; the caller gives its icon.
QToolButton *CalendarHeaderBar::addActionButton(QWidget *capsule, const QString &name,
                                                const QString &accessibleName, const QString &help,
                                                QSize size, QToolButton *button)
{
    // The add button passes in a MenuButton of its own, while the plain buttons leave this null
    // and get a QToolButton. Either way the setup below is the same.
    if (!button)
        button = new QToolButton(capsule);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setFixedSize(size);
    button->setAccessibleName(accessibleName);
    button->setToolTip(help);
    // Appends at the end, so callers add the buttons from left to right. The capsule must already
    // have its layout here.
    capsule->layout()->addWidget(button);
    return button;
}

QWidget *CalendarHeaderBar::buildActions()
{
    m_actionsFrame = new QWidget(this);
    m_actionsFrame->setObjectName(u"headerActions"_s);
    m_actionsFrame->setFixedWidth(actionsWidth);
    auto *frameRow = new QHBoxLayout(m_actionsFrame);
    frameRow->setContentsMargins(0, 0, 0, 0);
    // The frame has a fixed width that the buttons do not quite fill; the stretch puts the spare
    // pixels on the left, so the capsule stays at the right edge.
    frameRow->addStretch();
    auto *capsule = new HeaderCapsule(m_actionsFrame);
    frameRow->addWidget(capsule);

    m_searchButton = addActionButton(capsule, u"searchButton"_s, u"検索"_s,
                                     u"すべての予定とタスクを検索（Ctrl+F）"_s, actionButtonSize);
    m_searchButton->setIconSize(QSize(16, 16));
    m_searchButton->setIcon(DorvikTheme::icon(u"magnifyingglass"_s));
    connect(m_searchButton, &QToolButton::clicked, this, &CalendarHeaderBar::searchRequested);
    auto *searchShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(searchShortcut, &QShortcut::activated, m_searchButton, &QAbstractButton::click);

    m_panelButton = addActionButton(capsule, u"compactPanelButton"_s, u"選択日のパネルを表示"_s,
                                    u"選択日のパネルを表示"_s, actionButtonSize);
    m_panelButton->setIconSize(QSize(16, 16));
    m_panelButton->setIcon(DorvikTheme::icon(u"sidebar.right"_s));
    // Matches the normal frame width set above; setCompact(true) shows the button and widens the
    // frame together.
    m_panelButton->hide();
    connect(m_panelButton, &QToolButton::clicked, this, &CalendarHeaderBar::compactPanelToggled);

    m_addButton = addActionButton(capsule, u"addMenuButton"_s, u"追加"_s, u"追加"_s, addButtonSize,
                                  new MenuButton(capsule));
    m_addButton->setIconSize(QSize(14, 14));
    auto *menu = new QMenu(m_addButton);
    menu->setObjectName(u"addMenu"_s);
    MenuPlacement::keepInsideWindow(*menu, m_addButton);
    m_addEvent = menu->addAction(DorvikTheme::icon(u"calendar.badge.plus"_s), u"予定を追加"_s);
    m_addEvent->setObjectName(u"addEventAction"_s);
    connect(m_addEvent, &QAction::triggered, this, &CalendarHeaderBar::createEventRequested);
    m_addTask = menu->addAction(DorvikTheme::icon(u"checkmark.circle"_s), u"タスクを追加"_s);
    m_addTask->setObjectName(u"addTaskAction"_s);
    connect(m_addTask, &QAction::triggered, this, &CalendarHeaderBar::createTaskRequested);
    m_addButton->setMenu(menu);
    return m_actionsFrame;
}

void CalendarHeaderBar::setTitle(const QStringList &parts, CalendarDisplayMode mode, bool compact)
{
    m_title->setTitle(parts, mode, compact);
}

void CalendarHeaderBar::setDisplayMode(CalendarDisplayMode mode)
{
    m_modeControl->setSelection(mode);
}

void CalendarHeaderBar::setAccent(const QColor &accent)
{
    for (NavigationButton *button : m_navigation)
        button->setAccent(accent);
    m_modeControl->setAccent(accent);
    // The children above get the accent on every call, but the plus is only drawn again for a new
    // colour. Before the first valid accent m_accent is an invalid QColor, so passing an invalid
    // one also ends here.
    if (accent == m_accent)
        return;
    m_accent = accent;
    tintAddButton();
}

// The plus in the accent, kept clear of the header in either scheme.
void CalendarHeaderBar::tintAddButton()
{
    // A palette change can arrive before an accent is set. Returning here leaves the icon as it
    // is, and also keeps m_addButton untouched while the constructor has not made it yet.
    if (!m_accent.isValid())
        return;
    m_addButton->setIcon(tinted(
        u"plus"_s,
        DorvikPalette::standingOut(m_accent, palette(), DorvikPalette::minimumMarkContrast), 14));
}

void CalendarHeaderBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The plus colour is worked out against the palette, so a switch of scheme would otherwise
    // leave a mark chosen for the old background.
    if (event->type() == QEvent::PaletteChange)
        tintAddButton();
}

void CalendarHeaderBar::setCompact(bool compact)
{
    // Width and visibility must change together: the third button would not fit in 80 pixels, and
    // without it the 110 would leave a gap beside the mode switch.
    m_actionsFrame->setFixedWidth(compact ? compactActionsWidth : actionsWidth);
    m_panelButton->setVisible(compact);
}

void CalendarHeaderBar::setAddMenu(bool canCreateEvent, bool canCreateTask,
                                   const QKeySequence &eventKeys, const QKeySequence &taskKeys)
{
    m_addEvent->setEnabled(canCreateEvent);
    // The text is built from the bare title on each call, not from the action's current text, so
    // repeated calls replace the keys instead of adding them again.
    m_addEvent->setText(withKeys(u"予定を追加"_s, eventKeys));
    m_addTask->setEnabled(canCreateTask);
    m_addTask->setText(withKeys(u"タスクを追加"_s, taskKeys));
}

void CalendarHeaderBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient shade(0, 0, 0, height());
    const QColor canvas = DorvikPalette::canvas(palette());
    shade.setColorAt(0, canvas);
    // The shade is strongest below the middle, at 0.65 * 70 = 45.5 pixels, and fades back to the
    // canvas colour at both edges, so the header meets its surroundings without a line.
    shade.setColorAt(0.65, DorvikPalette::headerShade(palette()));
    shade.setColorAt(1, canvas);
    painter.fillRect(rect(), shade);
}
