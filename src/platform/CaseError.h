#pragma once

#include <QString>

#include <stdexcept>

// Base of the error enumerations whose every case carries one sentence for the
// user. `Derived` supplies `static QString sentence(CaseType)`; the sentence is
// also what() in UTF-8, so that an uncaught error still says it.
//
//     enum class ThingErrorCase { invalid };
//     class ThingError : public CaseError<ThingError, ThingErrorCase> {
//     public:
//         using CaseError::CaseError;
//         static QString sentence(Case errorCase);
//     };
//
// An error that carries more than its case (an HTTP status, a detail) keeps
// that in members of its own and hands its complete text to the protected
// constructor. Every error of this application can thus be described by
// what() alone; see describeFailure().
template<typename Derived, typename CaseType> class CaseError : public std::runtime_error
{
public:
    using Case = CaseType;

    explicit CaseError(Case errorCase) : CaseError(errorCase, Derived::sentence(errorCase)) {}

    Case errorCase() const { return m_case; }
    // The text shown to the user.
    QString description() const { return QString::fromUtf8(what()); }

    friend bool operator==(const CaseError &a, const CaseError &b) { return a.m_case == b.m_case; }

protected:
    CaseError(Case errorCase, const QString &description)
        : std::runtime_error(description.toStdString()), m_case(errorCase)
    {}

private:
    Case m_case;
};
