#include "model/HolidayObservance.h"

#include "model/TextTrimming.h"

#include <algorithm>

bool isHolidayObservance(const QString &calendarID, bool isAllDay,
                         const std::optional<QString> &notes)
{
    if (calendarID != japaneseHolidayCalendarID || !isAllDay || !notes)
        return false;
    const QStringView text = *notes;
    const auto lineEnd = std::find_if(text.begin(), text.end(), isLineBreak);
    const QStringView firstLine = text.first(lineEnd - text.begin());
    // A line holds no line break, so Qt's white space within it is exactly the
    // tabs and spaces.
    return firstLine.trimmed() == u"祭日";
}
