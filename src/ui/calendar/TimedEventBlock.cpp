#include "ui/calendar/TimedEventBlock.h"

#include "model/CalendarEventRecord.h"
#include "model/ShownText.h"
#include "ui/calendar/CalendarGridInputs.h"
#include "ui/calendar/GridHelpers.h"
#include "ui/calendar/SpokenEventFacts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

EventCardPainting::Shape blockShape()
{
    EventCardPainting::Shape shape;
    shape.leadingRadius = TimedEventBlock::radius;
    shape.trailingRadius = TimedEventBlock::radius;
    return shape;
}

} // namespace

TimedEventBlock::TimedEventBlock(std::shared_ptr<CalendarEventRecord> event, bool isEditable,
                                 const Frame &frame, const Appearance &appearance)
    : m_event(std::move(event)), m_isEditable(isEditable), m_font(appearance.font)
{
    const std::optional<QString> colorHex =
        CalendarColorOverrides::displayColorHex(*m_event, appearance.colorOverrides);
    // Laid out at the frame first: the style decides the leading inset and
    // the dot whatever the height, and most titles fit the frame as it is.
    m_card = EventCardPainting(QRectF(frame.x, frame.y, frame.width, frame.height),
                               appearance.style, colorHex, blockShape(), appearance.palette);
    const double dotRoom = m_card.showsDot() ? dotSize + spacing : 0;
    const double textWidth = frame.width - 2 * padding - m_card.contentLeadingInset() - dotRoom;
    const QString title = ShownText::oneLine(m_event->title());
    const QFontMetricsF metrics(m_font);
    // The block grows for two lines at most; a taller one fills its height.
    const int linesInFrame = int((frame.height - 2 * padding) / metrics.lineSpacing());
    m_titleLines = titleLinesFor(title, m_font, textWidth, std::max(grownLines, linesInFrame));
    m_isTitleCut = m_titleLines.join(QString()) != title;

    const double textHeight = double(m_titleLines.size()) * metrics.lineSpacing();
    const double rowHeight = std::max(textHeight, m_card.showsDot() ? dotSize : 0.0);
    const double height = std::max(frame.height, rowHeight + 2 * padding);
    const double y = std::max(0.0, std::min(frame.y, frame.columnBottom - height));
    const QRectF rect(frame.x, y, frame.width, height);
    if (y != frame.y || height != frame.height)
        m_card =
            EventCardPainting(rect, appearance.style, colorHex, blockShape(), appearance.palette);

    const double left = rect.left() + m_card.contentLeadingInset() + padding;
    const double top = rect.top() + padding;
    if (m_card.showsDot() && frame.width >= dotSize + 2 * padding)
        m_dotRect = QRectF(left, top + (rowHeight - dotSize) / 2, dotSize, dotSize);
    if (!m_titleLines.isEmpty()) {
        const double textTop = top + (rowHeight - textHeight) / 2;
        m_titleRect = QRectF(left + dotRoom, textTop, textWidth, textHeight);
        for (qsizetype line = 0; line < m_titleLines.size(); ++line)
            m_baselines.append(
                QPointF(m_titleRect.left(),
                        textTop + metrics.ascent() + double(line) * metrics.lineSpacing()));
    }
}

// Wrapped anywhere, so that a narrow lane still fills its lines with
// characters; only the last line that fits is elided. An ellipsis alone
// would leave that line nothing of the title, so a line too narrow for a
// character and the ellipsis shows what fits of the title instead.
QStringList TimedEventBlock::titleLinesFor(const QString &title, const QFont &font, double width,
                                           int maximumLines)
{
    if (width < 1 || title.isEmpty() || maximumLines < 1)
        return {};
    const QFontMetricsF metrics(font);
    QTextLayout layout(title, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    while (lines.size() < maximumLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (line.textLength() < 1)
            break;
        const QString text = title.mid(line.textStart(), line.textLength());
        const bool isLast = lines.size() + 1 == maximumLines;
        const bool textFollows = line.textStart() + line.textLength() < title.size();
        if (!isLast || !textFollows) {
            lines.append(metrics.elidedText(text, Qt::ElideRight, width));
            continue;
        }
        const QString elided =
            metrics.elidedText(title.mid(line.textStart()), Qt::ElideRight, width);
        lines.append(elided == u"…"_s ? metrics.elidedText(text, Qt::ElideRight, width) : elided);
    }
    layout.endLayout();
    return lines;
}

void TimedEventBlock::paint(QPainter &painter) const
{
    m_card.paint(painter);
    if (!m_dotRect.isEmpty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_card.eventColor());
        painter.drawEllipse(m_dotRect);
    }
    if (m_titleLines.isEmpty())
        return;
    painter.setFont(m_font);
    painter.setPen(m_card.textColor());
    for (qsizetype line = 0; line < m_titleLines.size(); ++line)
        painter.drawText(m_baselines[line], m_titleLines[line]);
}

QString TimedEventBlock::accessibleName(QDate day) const
{
    return SpokenEventFacts::name(*m_event, day, m_isEditable);
}

QPixmap TimedEventBlock::dragImage(qreal devicePixelRatio) const
{
    const QRectF rect = m_card.rect();
    QPixmap image(QSize(int(std::ceil(rect.width() * devicePixelRatio)),
                        int(std::ceil(rect.height() * devicePixelRatio)))
                      .expandedTo(QSize(1, 1)));
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(-rect.topLeft());
    paint(painter);
    return image;
}

std::optional<QString> TimedEventBlock::toolTip() const
{
    if (!m_isTitleCut)
        return std::nullopt;
    QString text = m_event->title();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    if (const std::optional<QDateTime> &start = m_event->startAt()) {
        text += u'\n' + GridHelpers::formatTimeHM(*start, zone);
        if (const std::optional<QDateTime> &end = m_event->endAt())
            text += u'–' + GridHelpers::formatTimeHM(*end, zone);
    }
    return text;
}

std::optional<QString> TimedEventBlock::dragText() const
{
    if (!m_isEditable)
        return std::nullopt;
    return CalendarDragPayload::eventPrefix + m_event->remoteKey();
}
