#include "model/TaskTitle.h"

bool TaskTitle::fitsGoogle(const QString &title)
{
    return title.size() <= maxLength;
}
