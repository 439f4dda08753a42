#pragma once

#include <QStringView>

// Whether a notes text counts as the notes HTML: it holds at least one start
// or end tag of the elements the notes use (p, br, div, b, strong, i, em, u,
// a, ul, ol, li, h1-h6, span), names in any case, closed by a later ">".
//
// One pass over the text: a "<p" without its ">" must not send a search to
// the end of the text again from every opener.
bool containsNotesTag(QStringView text);
