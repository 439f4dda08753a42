#include "ui/tasks/TaskListManagerRow.h"

#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"
#include "ui/tasks/OneLineLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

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

    QToolButton *cleanup = m_cleanupButton =
        addButton(u"archivebox"_s, title + u"の完了済みを整理"_s, u"cleanupListButton"_s);
    QToolButton *rename = addButton(u"pencil"_s, title + u"の名前を変更"_s, u"renameListButton"_s);
    QToolButton *remove = addButton(u"trash"_s, title + u"の削除を確認"_s, u"deleteListButton"_s);
    remove->setIcon(tinted(u"trash"_s, DorvikPalette::secondaryText(palette())));
    for (QToolButton *button : {cleanup, rename, remove})
        row->addWidget(button);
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
    return button;
}

void TaskListManagerRow::changeEvent(QEvent *event)
{
    RoundedPanel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        setFill(rowFill(palette()));
}
