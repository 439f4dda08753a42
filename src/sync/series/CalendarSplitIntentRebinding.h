#pragma once

#include <QString>

class ModelContext;

// Keeps recorded series splits with the account they were made under.
class CalendarSplitIntentRebinding
{
public:
    // Makes every split row of `account` (letter case ignored) "seriesSplit"
    // and every other account's "archivedSeriesSplit"; rows of other kinds are
    // untouched, and so is a split row whose intent does not read back, which
    // the split sheet can still discard. Saves the context when `save` is
    // set. Raises StoreError.
    static void rebindSplitIntents(const QString &account, ModelContext &context, bool save);
};
