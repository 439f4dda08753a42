#pragma once

#include <functional>

// The tab of the quick-capture form: a new event or a new task.
enum class QuickCaptureKind { event, task };

// A value the editor shows and edits but another form owns (the quick-capture
// form's tab, title and notes): read and written through its owner.
template<typename T> struct EditorBinding
{
    std::function<T()> get;
    std::function<void(const T &)> set;
};
