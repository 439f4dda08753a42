#pragma once

#include <QString>

#include <stdexcept>

// A failure of the local store: opening, reading, fetching or saving.
// `description()` is the text shown to the user after the caller's own sentence.
class StoreError : public std::runtime_error
{
public:
    explicit StoreError(const QString &description);
    QString description() const;
};
