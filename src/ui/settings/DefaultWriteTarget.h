#pragma once

#include <QString>

class ModelContext;

// The calendar that receives new events, kept as the isDefaultWriteTarget flag
// of the cached calendars. The selection is a calendar's remote ID, empty for
// none; each change of it rewrites every flag so that at most the selected
// calendar, when writable, carries one, and saves at once.
//
// A failed save puts back by hand the flags the rewrite changed (a rollback
// would also drop the shared context's other pending edits) and reloads the
// selection from them without rewriting.
class DefaultWriteTarget
{
public:
    explicit DefaultWriteTarget(ModelContext &context);

    const QString &selection() const { return m_selection; }
    // Reads the selection from the flags; a changed selection is rewritten,
    // which normalises flags that disagree with the rule. False when that save
    // failed.
    bool load();
    // A choice of the user; rewritten when it changes. False when the save failed.
    bool select(const QString &remoteID);

private:
    QString flaggedCalendar() const;
    bool apply();

    ModelContext &m_context;
    QString m_selection;
};
