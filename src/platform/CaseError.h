#pragma once

#include <QString>

#include <stdexcept>

// Base of the error enumerations whose every case carries one fixed sentence
// for the user. `Derived` supplies `static QString sentence(CaseType)`; the
// sentence is also what() in UTF-8, so that an uncaught error still says it.
//
//     enum class ThingErrorCase { invalid };
//     class ThingError : public CaseError<ThingError, ThingErrorCase> {
//     public:
//         using CaseError::CaseError;
//         static QString sentence(Case errorCase);
//     };
template<typename Derived, typename CaseType> class CaseError : public std::runtime_error
{
public:
    using Case = CaseType;

    explicit CaseError(Case errorCase)
        : std::runtime_error(Derived::sentence(errorCase).toStdString()), m_case(errorCase)
    {}

    Case errorCase() const { return m_case; }
    QString description() const { return Derived::sentence(m_case); }

    friend bool operator==(const CaseError &a, const CaseError &b) { return a.m_case == b.m_case; }

private:
    Case m_case;
};
