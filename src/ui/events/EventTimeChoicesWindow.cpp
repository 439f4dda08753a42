#include "ui/events/EventTimeChoicesWindow.h"

#include "ui/base/DorvikTheme.h"
#include "ui/base/ReaderEvents.h"

#include <QAccessible>
#include <QScrollBar>
#include <QStandardItemModel>

using namespace Qt::Literals::StringLiterals;

namespace {

QColor primary(const QPalette &palette, float opacity)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(opacity);
    return color;
}

} // namespace

EventTimeChoicesWindow::EventTimeChoicesWindow(int highlighted, bool betweenQuarters,
                                               const QList<int> &quarters, QWidget *host)
    : QListView(host), m_model(new QStandardItemModel(this))
{
    setObjectName(u"eventTimeChoices"_s);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont font = DorvikTheme::font(DorvikTheme::TextStyle::body);
    font.setPixelSize(14);
    font.setStyleHint(QFont::Monospace);
    setFont(font);
    const QColor border = primary(palette(), 0.10f);
    setStyleSheet(u"QListView { background: %1; border: 1px solid rgba(%2, %3, %4, %5);"
                  " border-radius: 8px; padding: %6px 0; }"
                  " QListView::item { padding-left: 12px; color: %7; }"
                  " QListView::item:selected { background: %8; color: %9; }"_s
                      .arg(palette().color(QPalette::Base).name())
                      .arg(border.red())
                      .arg(border.green())
                      .arg(border.blue())
                      .arg(border.alpha())
                      .arg(gap)
                      .arg(palette().color(QPalette::Text).name())
                      .arg(palette().color(QPalette::Highlight).name())
                      .arg(palette().color(QPalette::HighlightedText).name()));
    QList<int> offered = quarters;
    if (offered.isEmpty()) {
        for (int index = 0; index < choiceCount; ++index)
            offered.append(index);
    }
    // The row of the field's quarter, or of the first one after it.
    const int wanted = std::clamp(highlighted, 0, choiceCount - 1);
    m_highlighted = int(offered.size()) - 1;
    for (qsizetype row = 0; row < offered.size(); ++row) {
        if (offered[row] >= wanted) {
            m_highlighted = int(row);
            break;
        }
    }
    // A quarter that a clock change skipped is not the one the time lies in.
    m_betweenQuarters = betweenQuarters && offered.value(m_highlighted) == wanted;
    for (qsizetype row = 0; row < offered.size(); ++row) {
        auto *item = new QStandardItem(label(offered[row]));
        item->setData(offered[row], Qt::UserRole);
        item->setSizeHint(QSize(panelWidth, rowHeight));
        if (row == m_highlighted)
            item->setBackground(primary(palette(), 0.055f));
        m_model->appendRow(item);
    }
    setModel(m_model);
    setFixedSize(panelWidth, panelHeight);
    connect(this, &QListView::clicked, this,
            [this](const QModelIndex &index) { Q_EMIT chosen(quarterAt(index.row())); });
    verticalScrollBar()->setValue(topRow() * rowHeight);
    scrollTo(m_model->index(topRow(), 0), QAbstractItemView::PositionAtTop);
}

QString EventTimeChoicesWindow::label(int index)
{
    return QString::asprintf("%02d:%02d", index / 4, (index % 4) * 15);
}

int EventTimeChoicesWindow::quarterAt(int row) const
{
    return m_model->item(row)->data(Qt::UserRole).toInt();
}

void EventTimeChoicesWindow::moveKeyRow(int step)
{
    const int last = m_model->rowCount() - 1;
    m_keyRow = std::clamp(m_keyRow >= 0 ? m_keyRow + step : firstKeyRow(step), 0, last);
    const QModelIndex index = m_model->index(m_keyRow, 0);
    // Marked, not made current: Qt's list tells a reader of a new current
    // row itself, and the row was heard twice.
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index, QAbstractItemView::EnsureVisible);
    // The field keeps the keys; a screen reader hears the row they point at.
    if (ReaderEvents::isListening()) {
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(this);
        ReaderEvents::send(list ? list->child(m_keyRow) : nullptr, QAccessible::Focus);
    }
}

// The first arrow goes to the quarter the time is on; from a time between
// two quarters, to the nearer one in the arrow's direction.
int EventTimeChoicesWindow::firstKeyRow(int step) const
{
    return m_betweenQuarters && step > 0 ? m_highlighted + 1 : m_highlighted;
}

int EventTimeChoicesWindow::topRow() const
{
    return std::max(m_highlighted - 2, 0);
}

QRect EventTimeChoicesWindow::placement(const QRect &anchor, const QRect &area)
{
    const int left = std::min(anchor.left(), area.right() + 1 - panelWidth);
    const int below = anchor.bottom() + 1 + gap;
    const int above = anchor.top() - gap - panelHeight;
    int top = below;
    if (below + panelHeight > area.bottom() + 1) {
        top = above;
        // Inside the editor nothing shows beyond its edges: where neither
        // side has room, the list keeps to the roomier one, within the area.
        if (above < area.top())
            top = area.bottom() + 1 - below >= anchor.top() - gap - area.top()
                      ? area.bottom() + 1 - panelHeight
                      : area.top();
    }
    return QRect(left, top, panelWidth, panelHeight);
}

void EventTimeChoicesWindow::placeAt(const QRect &anchor)
{
    setGeometry(placement(anchor, parentWidget()->rect()));
    raise();
}
