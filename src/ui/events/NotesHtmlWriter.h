#pragma once

#include "ui/events/NotesRun.h"

#include <QList>
#include <QString>

// Styled notes written back as the notes HTML subset: escaped text, line
// breaks as <br>, and b, i, u and a elements only, nested u outside i
// outside b, a link outermost and only when it passes the link filter. Each
// run is written on its own. Text that would carry no tag at all is wrapped
// in one <span>, so that every reader takes it as notes HTML and decodes its
// escapes. Everything else about the text (fonts, colours, blocks, objects)
// is dropped. Empty text gives "".
QString notesHtml(const QString &text, const QList<NotesRun> &runs);
