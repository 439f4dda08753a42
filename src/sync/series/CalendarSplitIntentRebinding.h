#pragma once

#include <QString>

class ModelContext;

// Keeps recorded series splits with the account they were made under.
class CalendarSplitIntentRebinding
{
public:
    // Makes every split row of `account` (letter case ignored) "seriesSplit"
    // and every other account's "archivedSeriesSplit"; rows of other kinds are
    // untouched. Saves the context when `save` is set. Raises the first row's
    // CalendarSeriesSplitWriteError (uncertain) or JsonDecodeError, leaving
    // the rows handled so far changed and nothing saved, and StoreError.
    static void rebindSplitIntents(const QString &account, ModelContext &context, bool save);
};
