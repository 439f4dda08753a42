#pragma once

#include <QChar>
#include <QStringView>

// A line break of any kind: LF, VT, FF, CR, NEL, LS or PS.
bool isLineBreak(QChar character);

// `text` without the characters at either end for which `trims` is true.
QStringView trimmedWhere(QStringView text, bool (*trims)(QChar));
