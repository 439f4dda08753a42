#pragma once

class QWidget;

// The pointing-hand cursor over a painted task's completion mark, as over a
// real completion control. The widget's cursor is set only while the pointer
// is over a mark, and unset only if this set it.
class CompletionMarkCursor
{
public:
    // The widget must take mouse moves without a button (mouse tracking).
    explicit CompletionMarkCursor(QWidget &widget) : m_widget(widget) {}

    void follow(bool isOverMark);
    bool isShown() const { return m_isShown; }

private:
    QWidget &m_widget;
    bool m_isShown = false;
};
