#pragma once

#include <QDialog>

// A sheet that must stay open while its work is under way: locked, Esc, the
// window's close box and reject() leave it open, so that the outcome of a
// request already sent is always shown to the user.
class BusyLockedDialog : public QDialog
{
    Q_OBJECT

public:
    explicit BusyLockedDialog(QWidget *parent = nullptr);

    bool isLocked() const { return m_locked; }
    void setLocked(bool locked);

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_locked = false;
};
