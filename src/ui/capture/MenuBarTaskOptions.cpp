/*
 * Lays out the task form's option row and lets the user change the target list and the due date.
 * setOptions stores the lists, the selection and the date, then refreshes the controls; the popups
 * are built from those stored values each time they open. Choices leave as signals and are not
 * stored here, so the owner passes them back through setOptions to make them last.
 */
#include "ui/capture/MenuBarTaskOptions.h"

#include "model/TaskListRecord.h"
#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/EditorPopup.h"
#include "ui/base/PopupChoiceList.h"
#include "ui/base/SpokenValue.h"
#include "ui/capture/MenuBarFieldStyle.h"
#include "ui/events/EventDateCalendar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int listPopupWidth = 180;
constexpr int listRowHeight = 26;
const QString dueButtonPurpose = QStringLiteral("期限日");

// An empty selection and the ID of a list that is no longer there both end in the placeholder
// title.
QString listTitle(const QList<std::shared_ptr<TaskListRecord>> &lists, const QString &remoteID)
{
    for (const auto &list : lists) {
        if (list->remoteID() == remoteID)
            return list->title();
    }
    return MenuBarTaskOptions::noListTitle;
}

} // namespace

MenuBarTaskOptions::MenuBarTaskOptions(QWidget *parent)
    : QWidget(parent), m_listPicker(new QPushButton(this)),
      m_dueSwitch(new QCheckBox(u"日付"_s, this)),
      m_dueButton(new MenuBarValueButton(dueButtonPurpose, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    m_listPicker->setObjectName(u"menuBarListPicker"_s);
    m_listPicker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_listPicker->setFixedHeight(controlHeight);
    m_listPicker->setIconSize(QSize(12, 12));
    m_listPicker->setAccessibleName(u"タスクリスト"_s);
    MenuBarFieldStyle::apply(*m_listPicker, 11, 7, true);
    // The picker works as a toggle: with the popup open a click closes it, otherwise it builds a
    // new one.
    connect(m_listPicker, &QPushButton::clicked, this, [this] {
        if (m_listPopup)
            m_listPopup->close();
        else
            openListChooser();
    });
    row->addWidget(m_listPicker, 1);

    m_dueSwitch->setObjectName(u"menuBarDueDateSwitch"_s);
    m_dueSwitch->setFixedHeight(controlHeight);
    m_dueSwitch->setFocusPolicy(Qt::TabFocus);
    QFont small = DorvikTheme::font(DorvikTheme::TextStyle::body);
    small.setPixelSize(11);
    m_dueSwitch->setFont(small);
    // clicked fires for the user only, so the setChecked in setOptions does not come back as a
    // choice. Switching off closes the popups first, because the date popup hangs under a button
    // that setOptions hides once there is no due date.
    connect(m_dueSwitch, &QCheckBox::clicked, this, [this](bool on) {
        if (!on)
            closePopups();
        Q_EMIT dueDateSwitched(on);
    });
    row->addWidget(m_dueSwitch);

    m_dueButton->setObjectName(u"menuBarDueDateButton"_s);
    m_dueButton->setFixedSize(dueSlotWidth, controlHeight);
    MenuBarFieldStyle::apply(*m_dueButton, 11, 7, true);
    // Off, the slot stays empty at the same size, so the row does not shift.
    QSizePolicy keep = m_dueButton->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_dueButton->setSizePolicy(keep);
    connect(m_dueButton, &QPushButton::clicked, this, &MenuBarTaskOptions::openDatePicker);
    row->addWidget(m_dueButton);
}

void MenuBarTaskOptions::setOptions(const QList<std::shared_ptr<TaskListRecord>> &lists,
                                    const QString &selectedListID, bool hasDueDate,
                                    const QDate &dueDate)
{
    m_lists = lists;
    m_selectedListID = selectedListID;
    m_dueDate = dueDate;
    const QString title = listTitle(lists, selectedListID);
    m_listPicker->setToolTip(title);
    // The title gets the picker's width less 40 pixels, but at least 40: a picker 160 wide leaves
    // 120, one 60 wide still leaves 40. The arrow is added after the cut, so a long title cannot
    // push it out.
    m_listPicker->setText(m_listPicker->fontMetrics().elidedText(
                              title, Qt::ElideRight, std::max(40, m_listPicker->width() - 40)) +
                          u"  ▾"_s);
    m_dueSwitch->setChecked(hasDueDate);
    SpokenValue::setDescription(*m_dueSwitch, hasDueDate ? u"有効"_s : u"無効"_s);
    m_dueButton->setVisible(hasDueDate);
    // The Japanese locale is fixed, whatever the system uses, and the pattern pads nothing: 5
    // March reads "3月5日".
    const QString due = QLocale(QLocale::Japanese, QLocale::Japan).toString(dueDate, u"M月d日"_s);
    // Only the first text carries the arrow; the second is the bare date.
    m_dueButton->setValue(due + u" ▾"_s, due);
}

// The adjusted colour is also kept for the check mark that openListChooser draws, so a new accent
// reaches that mark the next time the chooser opens.
void MenuBarTaskOptions::setAccent(const QColor &accent)
{
    // Icons in the accent, kept clear of the window in either scheme.
    m_accent = DorvikPalette::standingOut(accent, palette(), DorvikPalette::minimumMarkContrast);
    MenuBarFieldStyle::setTintedIcon(*m_listPicker, u"list.bullet"_s, m_accent);
}

void MenuBarTaskOptions::closePopups()
{
    if (m_listPopup)
        m_listPopup->close();
    if (m_datePopup)
        m_datePopup->close();
}

// Builds the popup from the lists of the latest setOptions, so a change made while it is open
// shows at the next opening.
void MenuBarTaskOptions::openListChooser()
{
    m_listPopup = new EditorPopup(this);
    m_listPopup->setObjectName(u"menuBarListPopup"_s);
    m_listPopup->setAccessibleName(m_listPicker->accessibleName());
    m_listPopup->setFixedWidth(listPopupWidth);
    auto *column = new QVBoxLayout(m_listPopup);
    column->setContentsMargins(6, 6, 6, 6);
    auto *choices = new PopupChoiceList(m_listPopup);
    choices->setObjectName(u"menuBarListChoices"_s);
    choices->setTextElideMode(Qt::ElideRight);
    for (const auto &list : m_lists) {
        QListWidgetItem *choice =
            choices->addChoice(list->remoteID(), list->title(), listRowHeight);
        // Without a matching selection no row gets a mark.
        if (list->remoteID() == m_selectedListID)
            choice->setIcon(
                MenuBarFieldStyle::tintedIcon(u"checkmark"_s, m_accent, devicePixelRatioF()));
    }
    // Told first, so that the picker shows the choice as the keys return.
    connect(choices, &PopupChoiceList::chosen, this, [this](const QString &id) {
        // A slot may close the popup during this emit, so the pointer is tested again before
        // closing.
        Q_EMIT taskListChosen(id);
        if (m_listPopup)
            m_listPopup->close();
    });
    column->addWidget(choices);
    // One row height for each list plus the 6 pixel margins at top and bottom: three lists give 3
    // × 26 + 12 = 90. The height has no upper limit, and with no lists only the 12 remain.
    m_listPopup->setFixedHeight(listRowHeight * int(m_lists.size()) + 12);
    m_listPopup->showUnder(*m_listPicker);
    // Called once the popup is on screen, so that the list can take the keyboard, and given the
    // current selection.
    choices->takeKeys(m_selectedListID);
}

void MenuBarTaskOptions::openDatePicker()
{
    // Unlike the list picker, a click here while the popup exists changes nothing.
    if (m_datePopup)
        return;
    m_datePopup = new EditorPopup(this);
    m_datePopup->setObjectName(u"menuBarDatePopup"_s);
    m_datePopup->setAccessibleName(dueButtonPurpose);
    auto *column = new QVBoxLayout(m_datePopup);
    column->setContentsMargins(1, 1, 1, 1);
    // The calendar receives the due date as it stands at opening. The day picked goes out before
    // the popup closes, so the button can already show it when the focus returns.
    column->addWidget(new EventDateCalendar(
        m_dueDate,
        [this](const QDate &day) {
            Q_EMIT dueDayPicked(day);
            if (m_datePopup)
                m_datePopup->close();
        },
        m_dueDate, m_firstWeekday, m_datePopup));
    m_datePopup->showUnder(*m_dueButton);
    // The popup is the calendar's parent, so the search finds the one just added; the day takes
    // the focus after the popup is shown.
    m_datePopup->findChild<EventDateCalendar *>()->focusDay();
}
