#pragma once

#include "ui/base/AccessibleListItem.h"
#include "ui/base/CompletionMarkCursor.h"

#include <QListView>

#include <functional>

// A list whose rows a delegate paints, reachable without a mouse. Its owner
// describes each row (AccessibleListItem); from that the list
// - takes focus with Tab and rings the focused row and button in the accent;
// - moves between rows with the arrow keys, Home and End, skipping headers,
//   and between a row's buttons with Left and Right;
// - opens a row with Enter, clicks the focused button with Space (a row
//   without buttons opens), and opens the row's menu with the menu key;
// - gives each row to assistive technology as a child with its actions
//   (PaintedItemListAccessible);
// - shows the pointing hand over an enabled completion mark.
// The keyboard keeps its row across a reset of the model when the row's key
// is still or again there.
class PaintedItemList : public QListView
{
    Q_OBJECT

public:
    // Row index to its description, in viewport coordinates.
    using Describer = std::function<AccessibleListItem(int row)>;

    explicit PaintedItemList(QWidget *parent = nullptr);
    ~PaintedItemList() override;

    void setItemDescriber(Describer describer) { m_describer = std::move(describer); }
    // An empty, unfocusable item for a row out of range or without a describer.
    AccessibleListItem describeRow(int row) const;
    // Runs the action `name` of `row`; false when the row offers none.
    bool triggerAction(int row, const QString &name);
    // The index of the focused button in the current row, or -1 for the row.
    int focusedPart() const { return m_part; }
    // Puts the keys on the row of `key`, as the user's move there would;
    // false, changing nothing, when no row has that key.
    bool takeKeysAt(const QString &key);

    void setModel(QAbstractItemModel *model) override;
    // Room between the list's edges and its rows. A scroll area's own
    // contents margins do not reach the viewport, so this is the padding.
    using QListView::setViewportMargins;

protected:
    // Whether `position` (viewport coordinates) lies on an enabled
    // completion mark. From the row's description unless overridden.
    virtual bool isOverCompletionMark(const QPoint &position) const;

    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    int currentRow() const;
    int nextFocusableRow(int from, int step) const;
    void focusRow(int row);
    void movePart(int step);
    void activateFocused();
    void requestMenu();
    void rememberKey();
    void restoreKey();
    int rowOfKey(int near) const;
    // Tells a reader where the keys stand; `onlyIfMoved`, only when that is
    // another object or record than it was last told.
    void announceFocus(bool onlyIfMoved);
    void announceRowChanges();
    void paintFocusRing();

    Describer m_describer;
    int m_part = -1;
    QString m_keptKey;
    int m_keptRow = -1;
    QString m_keptPartKey;
    bool m_isRestoring = false;
    CompletionMarkCursor m_markCursor;
    QAccessible::Id m_toldStop = 0;
    QString m_toldKey;
};
