#pragma once

#include "ui/base/CalendarColorOverrides.h"
#include "ui/base/DetailPopoverFrame.h"

#include <functional>
#include <memory>

class CalendarEventRecord;
class DorvikOverlayScrollView;
class QToolButton;
class QVBoxLayout;

// One event's details, opened from its card: the title beside its colour,
// the times, guests, meeting and attachments, the location, the notes read
// safely (the beginning of long ones, with "すべて表示" for the whole), and
// a footnote for series, their occurrences and read-only calendars. Editable events outside a
// series get "削除" (where the host allows it) and "編集", which close the
// popover and then call the host. The body sizes itself to its content up
// to a cap taken from the screen height and scrolls beyond it. It changes
// no data.
class EventDetailPopover : public DetailPopoverFrame
{
    Q_OBJECT

public:
    static constexpr int popoverWidth = 420;

    struct Inputs
    {
        std::shared_ptr<CalendarEventRecord> event;
        // The event's calendar is writable.
        bool isEditable = false;
        // Whether the footer offers "削除".
        bool allowsDeletion = true;
        std::function<void()> edit;
        std::function<void()> remove;
        CalendarColorOverrides::Map colorOverrides;
        double screenHeight = fallbackScreenHeight;
    };

    EventDetailPopover(Inputs inputs, QWidget *owner);

    const std::shared_ptr<CalendarEventRecord> &shownEvent() const { return m_inputs.event; }
    double bodyCap() const;
    double measuredBodyHeight() const { return m_measuredBodyHeight; }
    // The scrolling body's height: the measured height within the cap.
    int bodyHeight() const;
    // Applies a measured content height by the body's rule and resizes.
    void applyMeasuredHeight(double height);
    // Whether the footer with the buttons is shown.
    bool showsFooter() const;

    // The hint shown while guests and meeting details are not yet synced.
    static const QString &pendingDetailsHint();
    static const QString &seriesFootnote();
    static const QString &readOnlyFootnote();
    // The line of an occurrence of a series.
    static QString occurrenceNote(bool isEditable);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildBody();
    QWidget *buildFooter();
    void addTitle(QVBoxLayout *layout, const QColor &color);
    void addTimes(QVBoxLayout *layout, const QColor &color);
    void addCollaboration(QVBoxLayout *layout);
    void addLocation(QVBoxLayout *layout);
    void addNotes(QVBoxLayout *layout);
    QToolButton *wholeNotesButton(const QString &notes);
    void addFootnote(QVBoxLayout *layout);
    void measureBody();

    Inputs m_inputs;
    double m_measuredBodyHeight;
    QWidget *m_body = nullptr;
    DorvikOverlayScrollView *m_scroll = nullptr;
};
