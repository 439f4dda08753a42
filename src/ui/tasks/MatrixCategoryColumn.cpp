#include "ui/tasks/MatrixCategoryColumn.h"

#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/MenuButton.h"
#include "ui/base/MenuPlacement.h"
#include "ui/base/SpokenValue.h"
#include "ui/tasks/TaskBoardOrdering.h"
#include "ui/tasks/TaskCardList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int dotSize = 9;

const std::array<std::pair<QString, QString>, 3> sortOptions = {{
    {TaskBoardOrdering::dueAscendingName, u"日付が早い順"_s},
    {TaskBoardOrdering::dueDescendingName, u"日付が遅い順"_s},
    {TaskBoardOrdering::titleName, u"名前順"_s},
}};

QColor withOpacity(QColor color, float opacity)
{
    color.setAlphaF(opacity);
    return color;
}

QPixmap dotPixmap(const QColor &color, qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(dotSize, dotSize) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0, 0, dotSize, dotSize));
    return pixmap;
}

} // namespace

MatrixCategoryColumn::MatrixCategoryColumn(int index, QWidget *parent)
    : MatrixDropTarget(index, parent)
{
    setObjectName(u"categoryColumn%1"_s.arg(index));
    auto *column = new QVBoxLayout(this);
    column->setSpacing(10);
    column->addWidget(buildHeader());
    m_cards = new TaskCardList(
        u"categoryCards%1"_s.arg(index),
        {u"arrow.down.to.line"_s, u"タスクはありません"_s, u"ここへタスクをドラッグ"_s}, this);
    column->addWidget(m_cards, 1);
    setCompact(false);
}

QWidget *MatrixCategoryColumn::buildHeader()
{
    const int index = destination();
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_dot = new QLabel(header);
    m_dot->setFixedSize(dotSize, dotSize);
    row->addWidget(m_dot);
    m_name = new QLabel(header);
    m_name->setObjectName(u"categoryName%1"_s.arg(index));
    m_name->setTextFormat(Qt::PlainText);
    m_name->setFont(DorvikTheme::font(DorvikTheme::TextStyle::headline));
    row->addWidget(m_name);
    m_count = new QLabel(header);
    m_count->setObjectName(u"categoryCount%1"_s.arg(index));
    QFont countFont = DorvikTheme::font(DorvikTheme::TextStyle::caption);
    countFont.setWeight(QFont::DemiBold);
    m_count->setFont(countFont);
    DorvikTheme::makeSecondary(*m_count);
    row->addWidget(m_count);
    row->addStretch();
    m_menuButton = new MenuButton(header);
    m_menuButton->setObjectName(u"categoryMenu%1"_s.arg(index));
    m_menuButton->setIcon(DorvikTheme::icon(u"ellipsis"_s));
    m_menuButton->setToolTip(u"分類のメニュー"_s);
    m_menuButton->setAccessibleName(u"分類のメニュー"_s);
    buildMenu();
    m_menuButton->setMenu(m_menu);
    row->addWidget(m_menuButton);
    return header;
}

void MatrixCategoryColumn::buildMenu()
{
    m_menu = new QMenu(this);
    MenuPlacement::keepInsideWindow(*m_menu, m_menuButton);
    QMenu *sorts = m_menu->addMenu(u"並び順"_s);
    for (const auto &[name, label] : sortOptions) {
        QAction *action = sorts->addAction(label);
        action->setCheckable(true);
        action->setData(name);
        connect(action, &QAction::triggered, this, [this, sortName = name] {
            if (m_sort)
                m_sort(destination(), sortName);
        });
        m_sortActions.append(action);
    }
    QAction *empty = m_menu->addAction(u"この分類を空にする"_s);
    empty->setObjectName(u"emptyCategory"_s);
    connect(empty, &QAction::triggered, this, [this] {
        if (m_empty)
            m_empty(destination());
    });
}

void MatrixCategoryColumn::setCategory(const QString &name, const QColor &color,
                                       const QString &sortName)
{
    m_name->setText(name);
    m_cards->setListName(name);
    SpokenValue::name(*m_menuButton, name + u"のメニュー"_s);
    if (color != m_color) {
        m_color = color;
        m_dot->setPixmap(dotPixmap(color, devicePixelRatioF()));
        update();
    }
    m_sortName = sortName;
    // An unknown sort name orders like the first option but checks none.
    for (QAction *action : std::as_const(m_sortActions))
        action->setChecked(action->data().toString() == sortName);
}

void MatrixCategoryColumn::setTasks(const QList<std::shared_ptr<TaskRecord>> &tasks,
                                    const QString &accountID)
{
    m_cards->setTasks(tasks, accountID);
    m_count->setText(QString::number(tasks.size()));
}

void MatrixCategoryColumn::setCompact(bool compact)
{
    const int padding = compact ? 12 : 16;
    layout()->setContentsMargins(padding, padding, padding, padding);
    m_cards->setCompact(compact);
}

void MatrixCategoryColumn::setLook(bool targeted, bool showsFeedback)
{
    if (m_targeted == targeted && m_showsFeedback == showsFeedback)
        return;
    m_targeted = targeted;
    m_showsFeedback = showsFeedback;
    update();
}

void MatrixCategoryColumn::setSortHandler(std::function<void(int, const QString &)> handler)
{
    m_sort = std::move(handler);
}

void MatrixCategoryColumn::setEmptyHandler(std::function<void(int)> handler)
{
    m_empty = std::move(handler);
}

void MatrixCategoryColumn::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen border(DorvikPalette::strongHairline(palette()), 1);
    if (m_targeted)
        border = QPen(withOpacity(m_color, 0.72f), 1.5);
    else if (m_showsFeedback)
        border = QPen(withOpacity(m_color, 0.44f), 1);
    border.setJoinStyle(Qt::MiterJoin);
    painter.setPen(border);
    painter.setBrush(m_targeted ? withOpacity(m_color, 0.07f)
                                : DorvikPalette::panelBackground(palette()));
    const qreal inset = border.widthF() / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 14, 14);
}
