/*
 * Builds the refusal error of a whole-series edit, whose description is the fixed sentence, a line
 * break and the caller's detail.
 */
#include "sync/series/CalendarSeriesMetadataWriteError.h"

using namespace Qt::Literals::StringLiterals;

CalendarSeriesMetadataWriteError CalendarSeriesMetadataWriteError::rejected(const QString &detail)
{
    return {detail, sentence(Case::rejected) + u'\n' + detail};
}

QString CalendarSeriesMetadataWriteError::sentence(Case errorCase)
{
    switch (errorCase) {
    case Case::rejected:
        return u"全体編集は受け付けられませんでした。画面を開き直してください。"_s;
    }
    return {};
}
