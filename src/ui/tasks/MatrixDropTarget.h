#pragma once

#include <QWidget>

#include <functional>

class QMimeData;

// A place of the matrix that takes dropped cards: the tray (-1) or one of
// the four category columns (0 to 3). It reports a drag over it and hands
// each drop to the matrix, which decides whether to take it.
class MatrixDropTarget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int tray = -1;

    MatrixDropTarget(int destination, QWidget *parent = nullptr);

    int destination() const { return m_destination; }
    void setTargetedHandler(std::function<void(int destination, bool targeted)> handler);
    // Returns whether the drop was taken.
    void setDropHandler(std::function<bool(int destination, const QMimeData &data)> handler);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void reportTargeted(bool targeted);

    int m_destination;
    std::function<void(int, bool)> m_targeted;
    std::function<bool(int, const QMimeData &)> m_drop;
};
