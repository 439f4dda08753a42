#pragma once

#include <QListView>

class QStandardItemModel;

// The quarter hours under a typed time field: the 96 of a day, less those
// a clock change skips that day. It lives inside the editor's window, raised
// above the form, and never takes the focus, so the field keeps the keyboard
// while a row is clicked. Each showing is a new list, scrolled so that the
// current quarter hour is the third row. The field's arrow keys walk its
// rows while the keys stay in the field.
class EventTimeChoicesWindow : public QListView
{
    Q_OBJECT

public:
    static constexpr int choiceCount = 96;
    static constexpr int panelWidth = 112;
    static constexpr int panelHeight = 148;
    static constexpr int rowHeight = 28;
    static constexpr int gap = 4;

    // `highlighted`: the quarter hour that holds the field's time, 0 to 95;
    // `betweenQuarters`: the time lies past its start (14:07 in 14:00);
    // `quarters`: those offered, ascending (all 96 when empty).
    EventTimeChoicesWindow(int highlighted, bool betweenQuarters, const QList<int> &quarters,
                           QWidget *host);

    // "HH:mm" of choice `index`: 00:00, 00:15 ... 23:45.
    static QString label(int index);
    // The quarter hour, 0 to 95, that row `row` offers.
    int quarterAt(int row) const;
    int highlightedRow() const { return m_highlighted; }
    int topRow() const;
    // The row the arrow keys of the field moved to, marked as selected;
    // -1 until the first arrow, which starts on the highlighted row, or for
    // a time between quarters on the quarter after it going down and the
    // one before it going up.
    int keyRow() const { return m_keyRow; }
    void moveKeyRow(int step);

    // Where the list goes for a field at `anchor` in a host whose visible
    // part is `area` (both in the host's coordinates): below the field, or
    // above it when there is no room below, and inside the area where
    // neither side has room; moved left only as far as the right edge needs.
    static QRect placement(const QRect &anchor, const QRect &area);
    void placeAt(const QRect &anchor);

Q_SIGNALS:
    void chosen(int index);

private:
    int firstKeyRow(int step) const;

    QStandardItemModel *m_model = nullptr;
    int m_highlighted = 0;
    bool m_betweenQuarters = false;
    int m_keyRow = -1;
};
