#pragma once

#include <memory>

// Hears of every change to the live rows of one model the moment it is made,
// long before any save: what fetch() would return has just changed for
// `record`. A rollback reports each row it takes back. A save changes no live
// row and reports nothing.
//
// Called from inside the context's bookkeeping: an observer only takes note,
// and neither reads nor changes the context from within a call.
template<typename R> class RecordObserver
{
public:
    // A row became live: inserted, or brought back by a rollback of its removal.
    virtual void rowAdded(const std::shared_ptr<R> &record) = 0;
    // A live row went: removed, or an unsaved insert taken back by a rollback.
    virtual void rowRemoved(const std::shared_ptr<R> &record) = 0;
    // A field of a live row changed: through a setter, or set back by a rollback.
    virtual void rowChanged(const std::shared_ptr<R> &record) = 0;

protected:
    ~RecordObserver() = default;
};
