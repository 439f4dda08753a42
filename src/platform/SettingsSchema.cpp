#include "platform/SettingsSchema.h"

#include "platform/SettingsKeys.h"

#include <QHash>

std::optional<SettingsSchema::Kind> SettingsSchema::kindOf(const QString &key)
{
    using namespace SettingsKeys;
    static const QHash<QString, Kind> kinds{
        {shortcutEventKey, Kind::text},
        {shortcutEventModifiers, Kind::text},
        {shortcutTaskKey, Kind::text},
        {shortcutTaskModifiers, Kind::text},
        {appearance, Kind::text},
        {themeAccentMode, Kind::text},
        {usesStandardThemeAccent, Kind::boolean},
        {themeAccentHex, Kind::text},
        {themeGradientStartHex, Kind::text},
        {themeGradientEndHex, Kind::text},
        {calendarEventDisplayStyle, Kind::text},
        {calendarColorOverrides, Kind::jsonObject},
        {eventColorPalette, Kind::jsonObject},
        {defaultEventTimeZoneID, Kind::text},
        {showTasksInCalendar, Kind::boolean},
        {firstWeekday, Kind::integer},
        {rightPanelMode, Kind::integer},
        {showOverdueTasks, Kind::boolean},
        {rightPanelTaskSort, Kind::text},
        {taskBoardViewMode, Kind::text},
        {taskBoardDensity, Kind::text},
        {taskBoardCategories, Kind::jsonArray},
        {taskBoardCategoryColors, Kind::jsonArray},
        {taskBoardCategorySorts, Kind::jsonArray},
        {taskBoardAssignments, Kind::jsonObject},
        {tasksUpdatedSinceByList, Kind::map},
        {taskMetadataVersion, Kind::integer},
        {cachedGoogleAccountEmail, Kind::text},
        {deletedGoogleTaskKeys, Kind::textList},
        {taskListsToPullInFull, Kind::textList},
    };
    const auto found = kinds.constFind(key);
    if (found == kinds.constEnd())
        return std::nullopt;
    return *found;
}
