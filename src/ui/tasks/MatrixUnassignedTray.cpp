#include "ui/tasks/MatrixUnassignedTray.h"

#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"
#include "ui/tasks/TaskCardList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

QColor accent(const QPalette &palette, float opacity)
{
    QColor color = palette.color(QPalette::Highlight);
    color.setAlphaF(opacity);
    return color;
}

} // namespace

MatrixUnassignedTray::MatrixUnassignedTray(QWidget *parent)
    : MatrixDropTarget(MatrixDropTarget::tray, parent)
{
    setObjectName(u"unassignedTray"_s);
    setFixedWidth(width);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    auto *icon = new QLabel(this);
    DorvikTheme::setSymbol(*icon, u"tray"_s, 16);
    header->addWidget(icon);
    auto *title = new QLabel(u"未分類"_s, this);
    title->setFont(DorvikTheme::font(DorvikTheme::TextStyle::headline));
    header->addWidget(title);
    header->addStretch();
    m_count = new QLabel(this);
    m_count->setObjectName(u"unassignedCount"_s);
    QFont countFont = DorvikTheme::font(DorvikTheme::TextStyle::caption);
    countFont.setWeight(QFont::DemiBold);
    m_count->setFont(countFont);
    DorvikTheme::makeSecondary(*m_count);
    header->addWidget(m_count);
    column->addLayout(header);

    auto *hint = new QLabel(u"タスクを右の分類へドラッグ"_s, this);
    hint->setFont(DorvikTheme::font(DorvikTheme::TextStyle::caption));
    DorvikTheme::makeSecondary(*hint);
    column->addWidget(hint);

    m_cards = new TaskCardList(u"unassignedCards"_s,
                               {u"checkmark.circle"_s, u"すべて整理されています"_s,
                                u"新しい未分類タスクはここに表示されます"_s},
                               this);
    m_cards->setListName(title->text());
    column->addWidget(m_cards, 1);
}

void MatrixUnassignedTray::setTasks(const QList<std::shared_ptr<TaskRecord>> &tasks,
                                    const QString &accountID)
{
    m_cards->setTasks(tasks, accountID);
    m_count->setText(QString::number(tasks.size()));
}

void MatrixUnassignedTray::setLook(bool targeted, bool showsFeedback)
{
    if (m_targeted == targeted && m_showsFeedback == showsFeedback)
        return;
    m_targeted = targeted;
    m_showsFeedback = showsFeedback;
    update();
}

void MatrixUnassignedTray::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), DorvikPalette::panelBackground(palette()));
    if (m_targeted)
        painter.fillRect(rect(), accent(palette(), 0.055f));
    if (!m_targeted && !m_showsFeedback)
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent(palette(), m_targeted ? 0.75f : 0.45f));
    painter.drawRoundedRect(QRectF(width - 3, 14, 3, height() - 28), 2, 2);
}
