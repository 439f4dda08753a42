#pragma once

#include "model/OutOfLine.h"

#include <QtGlobal>

#include <utility>

class Record;

// What a model context learns from the records it holds.
class RecordTracker
{
public:
    virtual void recordWillChange(Record *record) = 0;
    virtual void recordDidChange(Record *record) = 0;
    virtual void uniqueKeyWillChange(Record *record) = 0;
    virtual void uniqueKeyDidChange(Record *record) = 0;

protected:
    ~RecordTracker() = default;
};

// Base of the six cached models. A record is plain data; its identity is the
// object itself (records are shared, never copied) and, once inserted into a
// context, its persistent row identifier, which survives saves.
class Record
{
public:
    Record(const Record &) = delete;
    Record &operator=(const Record &) = delete;

    // 0 until the record is inserted into a context.
    qint64 persistentID() const { return m_persistentID; }
    bool isInContext() const { return m_tracker != nullptr; }

protected:
    Record() = default;
    ~Record() = default;

    // Setters go through these so that the context sees every change.
    template<typename Field, typename Value> void assign(Field &field, Value &&value)
    {
        if (field == value)
            return;
        if (m_tracker)
            m_tracker->recordWillChange(this);
        field = std::forward<Value>(value);
        if (m_tracker)
            m_tracker->recordDidChange(this);
    }

    template<typename Fields, typename Field, typename Value>
    void assign(OutOfLine<Fields> &block, Field Fields::*field, Value &&value)
    {
        if (block.get().*field == value)
            return;
        if (m_tracker)
            m_tracker->recordWillChange(this);
        block.edit().*field = std::forward<Value>(value);
        if (m_tracker)
            m_tracker->recordDidChange(this);
    }

    template<typename Field, typename Value> void assignUniqueKey(Field &field, Value &&value)
    {
        if (field == value)
            return;
        if (m_tracker) {
            m_tracker->recordWillChange(this);
            m_tracker->uniqueKeyWillChange(this);
        }
        field = std::forward<Value>(value);
        if (m_tracker) {
            m_tracker->uniqueKeyDidChange(this);
            m_tracker->recordDidChange(this);
        }
    }

private:
    template<typename R> friend class ModelTable;

    RecordTracker *m_tracker = nullptr;
    qint64 m_persistentID = 0;
};

// A passkey: only the store can make one, so only the store can build a record
// from a stored row or reach its stored fields.
class RecordAccess
{
    template<typename R> friend class ModelTable;
    template<typename R> friend struct ColumnCodec;

    RecordAccess() = default;

    template<typename R> static auto &data(R &record) { return record.m_d; }
    template<typename R> static const auto &data(const R &record) { return record.m_d; }
};
