#pragma once

#include <QString>
#include <QStringList>

// The user-defaults keys, exactly as other installations of the app store them.
namespace SettingsKeys {
inline const QString shortcutEventKey = QStringLiteral("Nimbrel.shortcut.eventKey");
inline const QString shortcutEventModifiers = QStringLiteral("Nimbrel.shortcut.eventModifiers");
inline const QString shortcutTaskKey = QStringLiteral("Nimbrel.shortcut.taskKey");
inline const QString shortcutTaskModifiers = QStringLiteral("Nimbrel.shortcut.taskModifiers");
inline const QString appearance = QStringLiteral("Nimbrel.appearance");
inline const QString themeAccentMode = QStringLiteral("Nimbrel.themeAccentMode");
inline const QString usesStandardThemeAccent = QStringLiteral("Nimbrel.usesStandardThemeAccent");
inline const QString themeAccentHex = QStringLiteral("Nimbrel.themeAccentHex");
inline const QString themeGradientStartHex = QStringLiteral("Nimbrel.themeGradientStartHex");
inline const QString themeGradientEndHex = QStringLiteral("Nimbrel.themeGradientEndHex");
inline const QString calendarEventDisplayStyle =
    QStringLiteral("Nimbrel.calendarEventDisplayStyle");
inline const QString calendarColorOverrides = QStringLiteral("Nimbrel.calendarColorOverrides");
inline const QString eventColorPalette = QStringLiteral("Nimbrel.eventColorPalette");
inline const QString defaultEventTimeZoneID = QStringLiteral("Nimbrel.defaultEventTimeZoneID");
inline const QString showTasksInCalendar = QStringLiteral("Nimbrel.showTasksInCalendar");
inline const QString firstWeekday = QStringLiteral("Nimbrel.firstWeekday");
inline const QString rightPanelMode = QStringLiteral("Nimbrel.rightPanelMode");
inline const QString showOverdueTasks = QStringLiteral("Nimbrel.showOverdueTasks");
inline const QString rightPanelTaskSort = QStringLiteral("Nimbrel.rightPanelTaskSort");
// Every key of the task board's own settings begins with this; the board reads them itself.
inline const QString taskBoardPrefix = QStringLiteral("Nimbrel.taskBoard.");
inline const QString taskBoardViewMode = QStringLiteral("Nimbrel.taskBoard.viewMode");
inline const QString taskBoardDensity = QStringLiteral("Nimbrel.taskBoard.density");
inline const QString taskBoardCategories = QStringLiteral("Nimbrel.taskBoard.categories");
inline const QString taskBoardCategoryColors = QStringLiteral("Nimbrel.taskBoard.categoryColors");
inline const QString taskBoardCategorySorts = QStringLiteral("Nimbrel.taskBoard.categorySorts");
inline const QString taskBoardAssignments = QStringLiteral("Nimbrel.taskBoard.assignments");
inline const QString tasksUpdatedSinceByList = QStringLiteral("Nimbrel.tasksUpdatedSinceByList");
inline const QString taskMetadataVersion = QStringLiteral("Nimbrel.taskMetadataVersion");
inline const QString cachedGoogleAccountEmail = QStringLiteral("Nimbrel.cachedGoogleAccountEmail");
inline const QString deletedGoogleTaskKeys = QStringLiteral("Nimbrel.deletedGoogleTaskKeys");
inline const QString taskListsToPullInFull = QStringLiteral("Nimbrel.taskListsToPullInFull");

// The keys that describe what the store file holds: whose data it is, how far
// each list was pulled, which deletions it still owes Google. They are true
// only of that one file.
inline const QStringList storeBookkeeping{tasksUpdatedSinceByList, taskMetadataVersion,
                                          cachedGoogleAccountEmail, deletedGoogleTaskKeys,
                                          taskListsToPullInFull};
} // namespace SettingsKeys
