#include "ui/base/PaintedItemList.h"

#include "ui/base/DorvikPalette.h"
#include "ui/base/FocusRing.h"
#include "ui/base/PaintedItemListAccessible.h"
#include "ui/base/ReaderEvents.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopeGuard>

PaintedItemList::PaintedItemList(QWidget *parent) : QListView(parent), m_markCursor(*viewport())
{
    PaintedItemListAccessible::install();
    // Tab reaches the list; a click on a row acts without taking the focus
    // from a field the user is typing in.
    setFocusPolicy(Qt::TabFocus);
    FocusRing::drawsOwnRing(*this);
}

PaintedItemList::~PaintedItemList() = default;

void PaintedItemList::setModel(QAbstractItemModel *model)
{
    if (this->model())
        disconnect(this->model(), nullptr, this, nullptr);
    QListView::setModel(model);
    if (!model)
        return;
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &PaintedItemList::rememberKey);
    connect(model, &QAbstractItemModel::modelReset, this, &PaintedItemList::restoreKey);
    // After the keys are restored, so that a reader hears the new texts of
    // the rows before where the keys now stand.
    const auto announce = [this] { announceRowChanges(); };
    connect(model, &QAbstractItemModel::modelReset, this, announce);
    connect(model, &QAbstractItemModel::layoutChanged, this, announce);
    connect(model, &QAbstractItemModel::rowsInserted, this, announce);
    connect(model, &QAbstractItemModel::rowsRemoved, this, announce);
    connect(model, &QAbstractItemModel::dataChanged, this, announce);
}

AccessibleListItem PaintedItemList::describeRow(int row) const
{
    if (!m_describer || !model() || row < 0 || row >= model()->rowCount()) {
        AccessibleListItem none;
        none.isFocusable = false;
        return none;
    }
    return m_describer(row);
}

bool PaintedItemList::triggerAction(int row, const QString &name)
{
    const AccessibleListItem item = describeRow(row);
    const AccessibleListItem::Action *action = item.action(name);
    if (!action || !action->run)
        return false;
    // A copy: the action may reset the rows and with them this description.
    const std::function<void()> run = action->run;
    run();
    return true;
}

bool PaintedItemList::takeKeysAt(const QString &key)
{
    const int count = model() ? model()->rowCount() : 0;
    for (int row = 0; row < count; ++row) {
        const AccessibleListItem item = describeRow(row);
        if (item.isFocusable && item.key == key) {
            focusRow(row);
            setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return false;
}

int PaintedItemList::currentRow() const
{
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

// The first focusable row from `from` on in direction `step`, or -1.
int PaintedItemList::nextFocusableRow(int from, int step) const
{
    const int count = model() ? model()->rowCount() : 0;
    for (int row = from; row >= 0 && row < count; row += step) {
        if (describeRow(row).isFocusable)
            return row;
    }
    return -1;
}

void PaintedItemList::focusRow(int row)
{
    if (row < 0)
        return;
    setCurrentIndex(model()->index(row, 0));
}

// QListView's own version tells assistive technology that the new row has
// the keys even while another window has them, on every refresh of the
// rows; the list says so itself, and only when it has the keys.
void PaintedItemList::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QAbstractItemView::currentChanged(current, previous);
    // A row's first button takes the keys: a task's completion mark.
    const AccessibleListItem item = describeRow(currentRow());
    if (!m_isRestoring)
        m_keptKey = item.key;
    m_part = -1;
    for (int part = 0; part < item.parts.size(); ++part) {
        if (item.parts.at(part).isEnabled) {
            m_part = part;
            break;
        }
    }
    viewport()->update();
    // A refresh tells where the keys stand once it has put them back.
    if (!m_isRestoring)
        announceFocus(false);
}

void PaintedItemList::movePart(int step)
{
    const AccessibleListItem item = describeRow(currentRow());
    for (int part = m_part + step; part >= 0 && part < item.parts.size(); part += step) {
        if (item.parts.at(part).isEnabled) {
            m_part = part;
            viewport()->update();
            announceFocus(false);
            return;
        }
    }
}

void PaintedItemList::activateFocused()
{
    const int row = currentRow();
    const AccessibleListItem item = describeRow(row);
    if (m_part >= 0 && m_part < item.parts.size()) {
        const AccessibleListItem::Part &part = item.parts.at(m_part);
        // A button kept through a refresh that disabled it does nothing:
        // the key meant it, not the row.
        if (!part.isEnabled)
            return;
        if (part.click) {
            const std::function<void()> click = part.click;
            click();
            return;
        }
    }
    triggerAction(row, AccessibleListItem::press());
}

void PaintedItemList::requestMenu()
{
    triggerAction(currentRow(), AccessibleListItem::showMenu());
}

void PaintedItemList::keyPressEvent(QKeyEvent *event)
{
    const int row = currentRow();
    // A key acts on the ringed row, which the keyboard now follows: a row
    // kept from before a refresh that has not come back gives way to it.
    if (row >= 0)
        m_keptKey = describeRow(row).key;
    const int count = model() ? model()->rowCount() : 0;
    switch (event->key()) {
    case Qt::Key_Up:
        focusRow(row < 0 ? nextFocusableRow(0, 1) : nextFocusableRow(row - 1, -1));
        break;
    case Qt::Key_Down:
        focusRow(nextFocusableRow(row + 1, 1));
        break;
    case Qt::Key_Home:
        focusRow(nextFocusableRow(0, 1));
        break;
    case Qt::Key_End:
        focusRow(nextFocusableRow(count - 1, -1));
        break;
    case Qt::Key_Left:
        movePart(-1);
        break;
    case Qt::Key_Right:
        movePart(1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        triggerAction(row, AccessibleListItem::press());
        break;
    case Qt::Key_Space:
        activateFocused();
        break;
    case Qt::Key_Menu:
        requestMenu();
        break;
    case Qt::Key_F10:
        if (event->modifiers() != Qt::ShiftModifier) {
            QListView::keyPressEvent(event);
            return;
        }
        requestMenu();
        break;
    default:
        QListView::keyPressEvent(event);
        return;
    }
    event->accept();
}

void PaintedItemList::focusInEvent(QFocusEvent *event)
{
    QListView::focusInEvent(event);
    const int row = currentRow();
    if (!describeRow(row).isFocusable) {
        const int next = nextFocusableRow(std::max(row, 0), 1);
        focusRow(next >= 0 ? next : nextFocusableRow(row, -1));
    }
    viewport()->update();
}

void PaintedItemList::focusOutEvent(QFocusEvent *event)
{
    QListView::focusOutEvent(event);
    viewport()->update();
}

void PaintedItemList::rememberKey()
{
    m_keptRow = currentRow();
    const AccessibleListItem item = describeRow(m_keptRow);
    m_keptPartKey =
        m_part >= 0 && m_part < item.parts.size() ? item.parts.at(m_part).key : QString();
}

// The row of the key the keyboard was put on, else the focusable row nearest
// the old place. The key is kept even then: a record can leave the rows for
// one refresh, as a completed task does before its feedback shows.
void PaintedItemList::restoreKey()
{
    const int kept = std::exchange(m_keptRow, -1);
    const int keptPart = m_part;
    const QString keptPartKey = std::exchange(m_keptPartKey, QString());
    if (kept < 0 || !model())
        return;
    const int count = model()->rowCount();
    int row = m_keptKey.isEmpty() ? -1 : rowOfKey(kept);
    const bool isSameRecord = row >= 0;
    if (row < 0) {
        row = nextFocusableRow(std::min(kept, count - 1), 1);
        if (row < 0)
            row = nextFocusableRow(std::min(kept, count - 1), -1);
    }
    // Only the keyboard's own list follows its row; a list the pointer
    // works in keeps where it was scrolled to.
    const bool scrolls = hasAutoScroll();
    setAutoScroll(scrolls && hasFocus());
    m_isRestoring = true;
    focusRow(row);
    m_isRestoring = false;
    setAutoScroll(scrolls);
    // Told only when the keys stand elsewhere than a reader knows: a refresh
    // that changed nothing there says nothing.
    const auto tell = qScopeGuard([this] { announceFocus(true); });
    const AccessibleListItem item = describeRow(row);
    // The button the user pressed stays theirs on its record, even while
    // the refresh it caused disables it (a move waiting for Google):
    // otherwise the next press would land on the completion mark.
    if (isSameRecord && !keptPartKey.isEmpty()) {
        for (int part = 0; part < item.parts.size(); ++part) {
            if (item.parts.at(part).key == keptPartKey) {
                m_part = part;
                return;
            }
        }
    }
    if (keptPart >= 0 && keptPart < item.parts.size() && item.parts.at(keptPart).isEnabled)
        m_part = keptPart;
}

// Near the old place first: a refresh seldom moves a row far, and a long
// list is described row by row.
int PaintedItemList::rowOfKey(int near) const
{
    const int count = model()->rowCount();
    for (int offset = 0; offset <= 2; ++offset) {
        for (const int candidate : {near - offset, near + offset}) {
            if (candidate >= 0 && candidate < count && describeRow(candidate).key == m_keptKey)
                return candidate;
        }
    }
    for (int candidate = 0; candidate < count; ++candidate) {
        if (describeRow(candidate).key == m_keptKey)
            return candidate;
    }
    return -1;
}

// The focused button of the current row, else the row.
void PaintedItemList::announceFocus(bool onlyIfMoved)
{
    if (!ReaderEvents::isListening() || !hasFocus())
        return;
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(this);
    QAccessibleInterface *item = list ? list->child(currentRow()) : nullptr;
    QAccessibleInterface *part = item && m_part >= 0 ? item->child(m_part) : nullptr;
    if (!item)
        return;
    QAccessibleInterface *stop = part ? part : item;
    const QString key = describeRow(currentRow()).key;
    if (onlyIfMoved && QAccessible::uniqueId(stop) == m_toldStop && key == m_toldKey)
        return;
    // Its objects stand for whatever row is at their place now: a reader
    // keeps what it last read of one, so what changed is told first.
    announceRowChanges();
    m_toldStop = QAccessible::uniqueId(stop);
    m_toldKey = key;
    ReaderEvents::send(stop, QAccessible::Focus);
}

void PaintedItemList::announceRowChanges()
{
    if (!ReaderEvents::isListening())
        return;
    if (auto *list =
            dynamic_cast<PaintedItemListAccessible *>(QAccessible::queryAccessibleInterface(this)))
        list->announceChanges();
}

void PaintedItemList::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    paintFocusRing();
}

// One ring in the ring colour, which stands out on light and dark: round the
// focused button of the row when one has the keys, else round the row.
// A row or a button may run under the list's edge; its ring stays in sight,
// all four sides of it.
void PaintedItemList::paintFocusRing()
{
    if (!hasFocus())
        return;
    const AccessibleListItem item = describeRow(currentRow());
    if (!item.isFocusable || item.rect.isEmpty())
        return;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(DorvikPalette::focusRing(palette()), 2));
    const QRectF inSight = QRectF(viewport()->rect()).adjusted(1, 1, -1, -1);
    if (m_part >= 0 && m_part < item.parts.size()) {
        const QRectF part = QRectF(item.parts.at(m_part).rect).adjusted(-2, -2, 2, 2);
        painter.drawRoundedRect(part.intersected(inSight), 6, 6);
        return;
    }
    painter.drawRoundedRect(QRectF(item.rect).adjusted(1, 1, -1, -1).intersected(inSight), 9, 9);
}

bool PaintedItemList::isOverCompletionMark(const QPoint &position) const
{
    const QModelIndex index = indexAt(position);
    if (!index.isValid())
        return false;
    const AccessibleListItem item = describeRow(index.row());
    for (const AccessibleListItem::Part &part : item.parts) {
        if (part.isCompletionMark && part.isEnabled && part.rect.contains(position))
            return true;
    }
    return false;
}

void PaintedItemList::mouseMoveEvent(QMouseEvent *event)
{
    m_markCursor.follow(isOverCompletionMark(event->position().toPoint()));
    QListView::mouseMoveEvent(event);
}

bool PaintedItemList::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Leave)
        m_markCursor.release();
    return QListView::viewportEvent(event);
}
