#pragma once

#include <QChar>

// Character classes of the notes markup grammar. Letters match without regard
// to case the way a caseless pattern matches [a-z]: ASCII letters plus the
// two symbols whose case folding lands on one (KELVIN SIGN, LONG S).
bool isCaselessAsciiLetter(QChar c);
bool isAsciiDigit(QChar c);
// A word character: letters, marks, decimal digits and connector punctuation.
bool isWordChar(QChar c);
