#pragma once

class QWidget;

// The pointing hand over a completion mark that a delegate paints: a row or
// card has no control of its own to carry the cursor, so the list's viewport
// shows it while the pointer is over the mark and no button is down. The
// cursor is given back only if it is still the one set here.
class CompletionMarkCursor
{
public:
    // `viewport` must outlive this object.
    explicit CompletionMarkCursor(QWidget &viewport);

    // On every move of the pointer over the viewport.
    void follow(bool overMark);
    // When the pointer leaves the viewport.
    void release();

    bool isShowing() const { return m_isShowing; }

private:
    QWidget &m_viewport;
    bool m_isShowing = false;
};
