#include "ui/events/EventColorPalettePanel.h"

#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/HexColor.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int swatchSize = 26;
constexpr int swatchPadding = 3;
constexpr int columnWidth = 32;

qint64 numericValue(const QString &key)
{
    bool ok = false;
    const qint64 value = key.toLongLong(&ok, 10);
    return ok ? value : 0;
}

QIcon swatchIcon(const QColor &color, bool checked, const QPalette &palette)
{
    QPixmap pixmap(swatchSize, swatchSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0, 0, swatchSize, swatchSize));
    if (checked) {
        QFont mark = DorvikTheme::font(DorvikTheme::TextStyle::body);
        mark.setPixelSize(12);
        mark.setBold(true);
        painter.setFont(mark);
        // The ink that reads better on the colour, as on every other plate.
        painter.setPen(DorvikPalette::markPlate({color}, palette).ink);
        painter.drawText(QRectF(0, 0, swatchSize, swatchSize), Qt::AlignCenter, u"✓"_s);
    }
    return QIcon(pixmap);
}

} // namespace

EventColorPalettePanel::EventColorPalettePanel(const QHash<QString, QString> &palette,
                                               const QString &selectedColorID, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"eventColorPalette"_s);
    setFixedWidth(panelWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);

    auto *calendarColor = new QPushButton(this);
    calendarColor->setObjectName(u"eventCalendarColorChoice"_s);
    calendarColor->setFlat(true);
    calendarColor->setAutoDefault(false);
    auto *row = new QHBoxLayout(calendarColor);
    row->setContentsMargins(4, 0, 4, 0);
    row->addWidget(new QLabel(u"カレンダーの色"_s, calendarColor));
    row->addStretch();
    if (selectedColorID.isEmpty()) {
        auto *check = new QLabel(calendarColor);
        check->setObjectName(u"eventCalendarColorCheck"_s);
        DorvikTheme::setSymbol(*check, u"checkmark"_s, 12);
        row->addWidget(check);
    }
    calendarColor->setMinimumHeight(24);
    connect(calendarColor, &QPushButton::clicked, this, [this] { Q_EMIT chosen(QString()); });
    column->addWidget(calendarColor);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    column->addWidget(divider);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(10);
    const QStringList keys = order(palette);
    for (int index = 0; index < keys.size(); ++index) {
        const QString &key = keys[index];
        auto *swatch = new QToolButton(this);
        swatch->setObjectName(u"eventColorSwatch"_s);
        swatch->setProperty("colorID", key);
        swatch->setAutoRaise(true);
        swatch->setCheckable(false);
        swatch->setAccessibleName(u"予定の色 "_s + key);
        swatch->setToolTip(u"予定の色 "_s + key);
        swatch->setIcon(swatchIcon(HexColor::color(palette.value(key)), key == selectedColorID,
                                   this->palette()));
        swatch->setIconSize(QSize(swatchSize, swatchSize));
        swatch->setFixedSize(swatchSize + 2 * swatchPadding, swatchSize + 2 * swatchPadding);
        connect(swatch, &QToolButton::clicked, this, [this, key] { Q_EMIT chosen(key); });
        grid->addWidget(swatch, index / columns, index % columns, Qt::AlignCenter);
    }
    for (int c = 0; c < columns; ++c)
        grid->setColumnMinimumWidth(c, columnWidth);
    column->addLayout(grid);
    if (palette.isEmpty()) {
        auto *caption = DorvikTheme::plainLabel(u"色の候補はGoogleとの同期後に表示されます。"_s,
                                                DorvikTheme::TextStyle::caption, true, this);
        caption->setObjectName(u"eventColorPaletteEmpty"_s);
        column->addWidget(caption);
    }
}

QStringList EventColorPalettePanel::order(const QHash<QString, QString> &palette)
{
    QStringList keys = palette.keys();
    // Equal values fall back to the text so that the order never depends on
    // the hash's.
    std::sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) {
        const qint64 left = numericValue(a);
        const qint64 right = numericValue(b);
        return left != right ? left < right : a < b;
    });
    return keys;
}

QString EventColorPalettePanel::summaryText(const QString &colorID)
{
    return colorID.isEmpty() ? u"カレンダーの色"_s : u"予定の色 "_s + colorID;
}
