#pragma once

#include "ui/base/DorvikTheme.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class DetailDisclosure;
class DorvikOverlayScrollView;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// The frame every operation sheet shares: a window-modal dialog with, top to
// bottom, a headline, a callout line, the sheet's own block, a progress
// indicator while busy, a red error line (its technical detail under
// 「詳細」) and a row of buttons that begins
// with "閉じる". Everything between the headline and the buttons scrolls
// when the sheet would be taller than the screen.
//
// While busy the sheet cannot be dismissed, and every button is disabled.
// No button is auto-default, so Return never presses an action by itself.
// A subclass starts its work in appeared(), which runs once, on the first show.
//
// A sheet works through one controller: it is busy while the controller is
// or while an action it started runs, and its error line shows the sheet's
// own message, else the controller's.
class OperationSheet : public QDialog
{
    Q_OBJECT

public:
    static inline const QString closeText = QStringLiteral("閉じる");
    static constexpr int sheetWidth = 410;

    enum class ButtonStyle { plain, destructive, primary };

    // What a sheet offers, decided by the recorded row of its operation.
    enum class Mode {
        checking,    // before the first lookup
        normal,      // the operation's own block and action
        resultCheck, // a recorded row: only the read-only check (and a way out)
        unavailable, // the lookup failed: only "閉じる"
    };

    // `width` is fixed; `spacing` separates the parts of the column, which
    // `padding` surrounds.
    explicit OperationSheet(QWidget *parent = nullptr, int width = sheetWidth, int spacing = 16,
                            int padding = 24);

    // The width left for the column's contents.
    int contentWidth() const { return m_width - 2 * m_padding; }

    // Whether the controller behind the sheet runs an operation.
    bool isBusy() const { return m_busy; }
    // The text of the error line; none hides it.
    std::optional<QString> errorText() const { return m_errorText; }

    // Typed confirmations: equal Unicode text, canonically equivalent forms
    // counting as equal; no trimming, no case folding.
    static bool typedTextMatches(const QString &typed, const QString &expected);

    void setVisible(bool visible) override;

public Q_SLOTS:
    void reject() override;

protected:
    void setHeadline(const QString &text);
    // An empty callout takes no room.
    void setCallout(const QString &text, bool secondary = false);
    // Where the sheet puts its own block.
    QVBoxLayout &blockLayout() { return *m_block; }
    // The event's title in `style`, on at most two lines of the column, in
    // full in its tool tip; added to blockLayout().
    void addEventTitle(const QString &title, DorvikTheme::TextStyle style);
    // A plain label that wraps within the column instead of widening the sheet.
    QLabel *columnLabel(const QString &text, DorvikTheme::TextStyle style, bool secondary,
                        QWidget *parent) const;
    // A part of the block that the sheet's mode shows or hides: a column
    // without margins in blockLayout(), hidden until the sheet shows it.
    struct ModeBlock
    {
        QWidget *widget;
        QVBoxLayout *column;
    };
    ModeBlock addModeBlock(const QString &objectName, int spacing);

    // Ties the busy state and the error line to `controller`, which must
    // outlive the sheet's use of it; once, from the subclass's constructor.
    template<typename Controller> void followController(const Controller &controller);
    // Marks an action of the sheet as running. The press itself sets it, so
    // that Return and a click give one call.
    void setActing(bool acting);
    // Shows a text of the sheet's own until the controller says something.
    void setOwnMessage(const QString &text);
    void showErrorLine();
    // Whether the controller's message is a note rather than an error.
    virtual bool messageIsNote() const { return false; }
    // Lets `kept` go on a later turn of the event loop: an action that ends
    // after its sheet has gone may resume inside a signal of the transport
    // that `kept` owns.
    static void releaseLater(std::shared_ptr<void> kept);

    // `asNote` shows the text in the secondary colour instead of red.
    void setErrorText(const std::optional<QString> &text, bool asNote = false);
    // Whether Escape acts as "閉じる"; some sheets ignore it.
    void setEscapeCloses(bool closes) { m_escapeCloses = closes; }
    // A button after "閉じる", in the order added.
    QPushButton *addActionButton(const QString &text, const QString &objectName,
                                 ButtonStyle style = ButtonStyle::plain);
    QPushButton &closeButton() { return *m_close; }
    // Sets each button's enabled state; the frame calls it on every change
    // of the busy state. The default enables "閉じる" while not busy.
    virtual void updateButtons();
    // The sheet's first appearance; runs once.
    virtual void appeared() {}

    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fitBody();
    void setBusy(bool busy);
    void updateBusy();
    void onControllerMessage();

    QLabel *m_headline = nullptr;
    QWidget *m_body = nullptr;
    DorvikOverlayScrollView *m_scroll = nullptr;
    QLabel *m_callout = nullptr;
    QVBoxLayout *m_block = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_error = nullptr;
    DetailDisclosure *m_errorDetails = nullptr;
    QHBoxLayout *m_buttons = nullptr;
    QPushButton *m_close = nullptr;
    std::optional<QString> m_errorText;
    std::optional<QString> m_ownMessage;
    std::function<bool()> m_controllerIsBusy;
    std::function<std::optional<QString>()> m_controllerMessage;
    int m_width = sheetWidth;
    int m_padding = 24;
    bool m_busy = false;
    bool m_acting = false;
    bool m_escapeCloses = true;
    bool m_hasAppeared = false;
};

template<typename Controller> void OperationSheet::followController(const Controller &controller)
{
    m_controllerIsBusy = [&controller] { return controller.isBusy(); };
    m_controllerMessage = [&controller] { return controller.errorMessage(); };
    connect(&controller, &Controller::isBusyChanged, this, &OperationSheet::updateBusy);
    connect(&controller, &Controller::errorMessageChanged, this,
            &OperationSheet::onControllerMessage);
}
