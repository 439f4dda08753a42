#include "model/EventOptionsError.h"

using namespace Qt::Literals::StringLiterals;

QString EventOptionsError::sentence(Case errorCase)
{
    switch (errorCase) {
    case Case::invalid:
        return u"通知は最大5件、0〜40,320分前で指定してください。"_s;
    }
    return {};
}
