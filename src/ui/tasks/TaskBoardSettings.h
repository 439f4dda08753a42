#pragma once

#include <QStringList>

class Settings;

// The board's stored look: its view mode and the names, colours and sorts
// of its four categories. A stored list that is not a JSON array of exactly
// four texts reads as the defaults and is left as it is.
class TaskBoardSettings
{
public:
    static inline const QString matrixMode = QStringLiteral("matrix");
    static inline const QString listMode = QStringLiteral("list");
    static inline const QStringList defaultCategories{
        QStringLiteral("すぐやる"), QStringLiteral("1週間以内"), QStringLiteral("依頼中"),
        QStringLiteral("長期")};
    static inline const QStringList defaultCategoryColors{
        QStringLiteral("#1685FF"), QStringLiteral("#FF7A2F"), QStringLiteral("#C13BE3"),
        QStringLiteral("#2FC66D")};

    // "matrix" when nothing is stored.
    static QString viewMode(const Settings &settings);
    static QStringList categories(const Settings &settings);
    static QStringList categoryColors(const Settings &settings);
    static QStringList categorySorts(const Settings &settings);
    // On the board's first appearance: names and colours still stored as
    // "[]" (or absent) become the defaults. Sorts are never written here.
    static void writeDefaultsIfNeeded(Settings &settings);
};
