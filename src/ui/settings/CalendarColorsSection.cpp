#include "ui/settings/CalendarColorsSection.h"

#include "model/CalendarRecord.h"
#include "model/DisplayTitle.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "ui/base/CalendarColorOverrides.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/HexColor.h"
#include "ui/settings/ColorSwatchButton.h"
#include "ui/settings/SettingsCalendars.h"
#include "ui/settings/SettingsForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int titleWidth = 300;

QPixmap dotPixmap(const QColor &color)
{
    QPixmap pixmap(QSize(10, 10) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0, 0, 10, 10));
    return pixmap;
}

// Each calendar's button is told apart by its calendar.
QString swatchName(const CalendarRecord &calendar)
{
    return DisplayTitle::of(calendar.title()) + u"の色"_s;
}

CalendarColorOverrides::Map storedOverrides(const Settings &settings)
{
    return CalendarColorOverrides::decode(
        settings.string(SettingsKeys::calendarColorOverrides).value_or(u"{}"_s));
}

} // namespace

CalendarColorsSection::CalendarColorsSection(Settings &settings, ModelContext &context,
                                             QWidget *parent)
    : QGroupBox(u"Dorvikでのカレンダー色"_s, parent), m_settings(settings), m_context(context),
      m_rows(new QVBoxLayout)
{
    setObjectName(u"calendarColorsSection"_s);
    auto *layout = new QVBoxLayout(this);
    m_rows->setSpacing(4);
    layout->addLayout(m_rows);
    layout->addWidget(SettingsForm::note(
        u"この変更はDorvik内の表示だけに適用され、Googleカレンダーの色は変更しません。"_s, this));
    reload();
}

void CalendarColorsSection::reload()
{
    for (const Row &row : std::as_const(m_rowList))
        delete row.swatch->parentWidget();
    m_rowList.clear();
    for (const auto &calendar : settingsCalendars(m_context))
        m_rowList.append(makeRow(calendar));
    refresh();
}

CalendarColorsSection::Row
CalendarColorsSection::makeRow(const std::shared_ptr<CalendarRecord> &calendar)
{
    auto *line = new QWidget(this);
    line->setObjectName(u"calendarColorRow"_s);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    Row row{calendar, new QLabel(line), new ColorSwatchButton(swatchName(*calendar), line),
            new QPushButton(u"Googleの色に戻す"_s, line)};
    auto *title = new QLabel(line);
    title->setObjectName(u"calendarColorTitle"_s);
    DorvikTheme::setOneLineText(*title, calendar->title(), titleWidth);
    row.reset->setObjectName(u"resetCalendarColorButton"_s);
    row.reset->setFlat(true);
    layout->addWidget(row.dot);
    layout->addWidget(title);
    layout->addStretch(1);
    layout->addWidget(row.swatch);
    layout->addWidget(row.reset);
    m_rows->addWidget(line);
    const QString remoteID = calendar->remoteID();
    connect(row.swatch, &ColorSwatchButton::colorPicked, this,
            [this, remoteID](const QColor &color) { setCalendarColor(remoteID, color); });
    connect(row.reset, &QPushButton::clicked, this,
            [this, remoteID] { resetCalendarColor(remoteID); });
    return row;
}

void CalendarColorsSection::refresh()
{
    const auto overrides = storedOverrides(m_settings);
    for (const Row &row : std::as_const(m_rowList)) {
        const auto entry = overrides.constFind(row.calendar->remoteID());
        const bool overridden = entry != overrides.constEnd();
        const QColor color =
            HexColor::color(overridden ? std::optional(*entry) : row.calendar->colorHex());
        row.dot->setPixmap(dotPixmap(color));
        row.swatch->setColor(color);
        row.reset->setVisible(overridden);
    }
}

void CalendarColorsSection::setCalendarColor(const QString &remoteID, const QColor &color)
{
    const std::optional<QString> text = HexColor::text(color);
    if (!text)
        return;
    auto overrides = storedOverrides(m_settings);
    overrides.insert(remoteID, *text);
    m_settings.setValue(SettingsKeys::calendarColorOverrides,
                        CalendarColorOverrides::encode(overrides));
}

void CalendarColorsSection::resetCalendarColor(const QString &remoteID)
{
    auto overrides = storedOverrides(m_settings);
    overrides.remove(remoteID);
    m_settings.setValue(SettingsKeys::calendarColorOverrides,
                        CalendarColorOverrides::encode(overrides));
}
