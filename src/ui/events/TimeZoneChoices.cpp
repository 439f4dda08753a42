#include "TimeZoneChoices.h"

#include "model/EventTimeZone.h"
#include "ui/base/DorvikTheme.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStringListModel>
#include <QTimeZone>
#include <QVBoxLayout>

namespace {

constexpr int popoverWidth = 300;
constexpr int listHeight = 220;

} // namespace

TimeZoneChoices::TimeZoneChoices(const QString &title, QWidget *owner) : EditorPopup(owner)
{
    setObjectName(QStringLiteral("timeZoneChoices"));
    setFixedWidth(popoverWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    QLabel *heading = DorvikTheme::plainLabel(title, DorvikTheme::TextStyle::headline, false, this);
    heading->setObjectName(QStringLiteral("timeZoneChoicesTitle"));
    column->addWidget(heading);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("timeZoneSearchField"));
    m_search->setPlaceholderText(searchPlaceholder);
    m_search->setAccessibleName(searchPlaceholder);
    m_search->setClearButtonEnabled(false);
    column->addWidget(m_search);

    m_model = new QStringListModel(knownZones(), this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("timeZoneList"));
    m_list->setModel(m_model);
    m_list->setFixedHeight(listHeight);
    m_list->setUniformItemSizes(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setStyleSheet(QStringLiteral("QListView::item { padding: 6px; }"));
    column->addWidget(m_list);

    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_model->setStringList(matching(text)); });
    connect(m_list, &QListView::clicked, this,
            [this](const QModelIndex &index) { choose(index.data().toString()); });
    connect(m_list, &QListView::activated, this,
            [this](const QModelIndex &index) { choose(index.data().toString()); });
    m_search->setFocus();
}

const QStringList &TimeZoneChoices::knownZones()
{
    static const QStringList zones = [] {
        QStringList ids;
        for (const QByteArray &id : QTimeZone::availableTimeZoneIds())
            ids.append(QString::fromUtf8(id));
        return ids;
    }();
    return zones;
}

bool TimeZoneChoices::isKnownZone(const QString &zoneID)
{
    // The rule the request itself follows, so that a zone shown as known is sent.
    return isKnownTimeZoneID(zoneID);
}

QStringList TimeZoneChoices::matching(const QString &search)
{
    if (search.isEmpty())
        return knownZones();
    QStringList kept;
    for (const QString &zone : knownZones()) {
        if (zone.contains(search, Qt::CaseInsensitive))
            kept.append(zone);
    }
    return kept;
}

QStringList TimeZoneChoices::shownZones() const
{
    return m_model->stringList();
}

void TimeZoneChoices::choose(const QString &zoneID)
{
    Q_EMIT chosen(zoneID);
    close();
}
