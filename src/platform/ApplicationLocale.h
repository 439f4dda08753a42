#pragma once

#include <QLocale>

// Dorvik speaks Japanese only. Its dates, times and the order of titles must
// not follow LANG, which may well be C or another language: the process takes
// the Japanese locale as its default before any view is built.
namespace ApplicationLocale {

QLocale japanese();
void install();

} // namespace ApplicationLocale
