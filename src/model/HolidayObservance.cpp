#include "model/HolidayObservance.h"

namespace {

bool isLineBreak(QChar character)
{
    const char16_t unit = character.unicode();
    return (unit >= 0x000A && unit <= 0x000D) || unit == 0x0085 || unit == 0x2028
           || unit == 0x2029;
}

bool isSpaceOrLineBreak(QChar character)
{
    return character == u'\t' || isLineBreak(character)
           || character.category() == QChar::Separator_Space
           || character.category() == QChar::Separator_Line
           || character.category() == QChar::Separator_Paragraph;
}

} // namespace

bool isHolidayObservance(const QString &calendarID, bool isAllDay,
                         const std::optional<QString> &notes)
{
    if (calendarID != japaneseHolidayCalendarID || !isAllDay || !notes)
        return false;
    QStringView firstLine = *notes;
    for (qsizetype i = 0; i < firstLine.size(); ++i) {
        if (isLineBreak(firstLine.at(i))) {
            firstLine = firstLine.first(i);
            break;
        }
    }
    while (!firstLine.isEmpty() && isSpaceOrLineBreak(firstLine.front()))
        firstLine = firstLine.sliced(1);
    while (!firstLine.isEmpty() && isSpaceOrLineBreak(firstLine.back()))
        firstLine.chop(1);
    return firstLine == u"祭日";
}
