#pragma once

#include <memory>
#include <utility>

// A group of fields that most rows leave at their defaults, kept in a block of
// its own that is made only when one of them is set, so that a row without
// them costs one pointer. A value type: copies copy the fields, and two
// holders are equal when their fields are, made or not.
//
// References to the fields stay valid as long as the holder lives: once
// made, the block is never freed or replaced before the holder goes, also
// when another holder's fields are assigned to it. Until it is made, the
// fields read as one shared block of defaults.
template<typename Fields> class OutOfLine
{
public:
    using FieldsType = Fields;

    OutOfLine() = default;
    OutOfLine(const OutOfLine &other)
        : m_fields(other.m_fields ? std::make_unique<Fields>(*other.m_fields) : nullptr)
    {}
    OutOfLine(OutOfLine &&other) noexcept = default;
    ~OutOfLine() = default;

    OutOfLine &operator=(const OutOfLine &other)
    {
        if (this == &other)
            return *this;
        if (!other.m_fields)
            clear();
        else if (m_fields)
            *m_fields = *other.m_fields;
        else
            m_fields = std::make_unique<Fields>(*other.m_fields);
        return *this;
    }
    OutOfLine &operator=(OutOfLine &&other) noexcept
    {
        if (this == &other)
            return *this;
        if (!other.m_fields)
            clear();
        else if (m_fields)
            *m_fields = std::move(*other.m_fields);
        else
            m_fields = std::move(other.m_fields);
        return *this;
    }

    const Fields &get() const { return m_fields ? *m_fields : defaults(); }

    // The fields to change, made first when needed.
    Fields &edit()
    {
        if (!m_fields)
            m_fields = std::make_unique<Fields>();
        return *m_fields;
    }

    // Sets one field; a default value makes no block.
    template<typename Field, typename Value> void set(Field Fields::*field, Value &&value)
    {
        if (!m_fields && value == Field())
            return;
        edit().*field = std::forward<Value>(value);
    }

    friend bool operator==(const OutOfLine &a, const OutOfLine &b) { return a.get() == b.get(); }

private:
    static const Fields &defaults()
    {
        static const Fields fields;
        return fields;
    }

    // Keeps the block, so that references into it stay valid.
    void clear()
    {
        if (m_fields)
            *m_fields = Fields();
    }

    std::unique_ptr<Fields> m_fields;
};
