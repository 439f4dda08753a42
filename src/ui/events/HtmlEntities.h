#pragma once

#include <QString>

// Replaces the character references of notes text in one pass: "&#x41;",
// "&#65;" and the thirteen named entities the notes use (amp, lt, gt, quot,
// apos, nbsp, ndash, mdash, hellip, bull, copy, reg, yen; names are
// case-sensitive). A reference needs its semicolon; a number outside the
// Unicode scalars (surrogates, above U+10FFFF, beyond 32 bits) and an unknown
// name stay as written. "&amp;lt;" gives "&lt;", not "<".
QString decodeHTMLEntities(const QString &text);
