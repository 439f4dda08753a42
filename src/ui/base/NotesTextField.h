#pragma once

#include "ui/base/PlainTextField.h"

// The plain notes field of every editor that has one: an event's notes and
// a task's notes look and lay out alike. It stands on the ground of the box
// around it, without a frame or a margin of its own, in the body font, with
// the thin scroller.
//
// Notes can be one paragraph of hundreds of thousands of characters, and a
// key there must stay fluent. The field keeps each paragraph's layout until
// its text changes (see keepTextLayouts), and it skips shaping: the field
// holds typed text or raw markup, to which shaping adds no legibility in
// either script the notes use, and without it a key in one very long line no
// longer runs the whole line through the shaper again.
class NotesTextField : public PlainTextField
{
    Q_OBJECT

public:
    explicit NotesTextField(QWidget *parent = nullptr);
};
