#pragma once

#include <QString>

#include <array>

class Settings;

// The stored sort of each category, "Nimbrel.taskBoard.categorySorts": a JSON
// array of four sort names.
class MatrixCategorySorts
{
public:
    // The four stored names as they stand, unknown ones included; four times
    // "dueAscending" when the text is missing, not an array of texts, or not
    // exactly four long.
    static std::array<QString, 4> read(const Settings &settings);
    // Stores the current four with entry `index` replaced.
    static void write(Settings &settings, int index, const QString &sortName);
};
