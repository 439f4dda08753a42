#pragma once

#include "FuzzCheck.h"

#include "model/ModelContext.h"
#include "model/StoreError.h"

#include <QSet>

#include <memory>

// The in-memory store a fuzz target writes a decoded page into, checked
// after each apply: the save succeeds and every unique key names one row.
namespace fuzz {

// Saves, which must succeed; the plant makes it fail.
inline void checkSave(ModelContext &context)
{
    if (planted("save-succeeds"))
        context.failNextSaveForTesting(QStringLiteral("planted"));
    bool saved = true;
    try {
        context.save();
    } catch (const StoreError &) {
        saved = false;
    }
    FUZZ_CHECK(saved, "save-succeeds");
}

// Every row of `R` is the one its unique key (`keyOf`) finds, and no key
// repeats.
template<typename R, typename KeyOf> void checkUniqueKeys(const ModelContext &context, KeyOf keyOf)
{
    const QList<std::shared_ptr<R>> rows = context.fetch<R>({});
    QSet<typename R::Key> keys;
    for (const std::shared_ptr<R> &row : rows) {
        const typename R::Key key = keyOf(*row);
        FUZZ_CHECK(context.fetchByKey<R>(key) == row, "unique-keys");
        keys.insert(key);
    }
    if (planted("unique-keys") && !rows.isEmpty())
        keys.clear();
    FUZZ_CHECK(keys.size() == rows.size(), "unique-keys");
}

} // namespace fuzz
