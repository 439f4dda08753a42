#pragma once

#include <QAbstractButton>
#include <QIcon>

// A chooser button of the task editor: a faint rounded field holding an
// optional accent dot or icon, one line of text elided at the end (the whole
// text in the tooltip) and an optional chevron. With `tracksHover` the field
// darkens and takes an accent outline under the pointer; setOutlined keeps
// that outline while its popup is open.
class TaskEditorFieldButton : public QAbstractButton
{
    Q_OBJECT

public:
    enum class Leading { none, accentDot, icon };

    TaskEditorFieldButton(double radius, bool tracksHover, QWidget *parent = nullptr);

    void setLeading(Leading leading, const QIcon &icon = {});
    void setShowsChevron(bool shows);
    void setOutlined(bool outlined);
    // The tooltip when the text is not elided; the whole text otherwise.
    void setHelpText(const QString &help);
    void setFieldText(const QString &text);
    const QString &fieldText() const { return m_fieldText; }
    // What the button is for; a reader hears it with the field's text.
    void setPurpose(const QString &purpose);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, height()}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void showToolTip();
    // Where the text goes, between the leading mark and the chevron.
    QRect textRect() const;

    double m_radius;
    bool m_tracksHover;
    bool m_hovering = false;
    bool m_outlined = false;
    Leading m_leading = Leading::none;
    QIcon m_icon;
    bool m_showsChevron = false;
    QString m_help;
    QString m_purpose;
    // Not the button's own text: Qt tells a reader of each new text as a new
    // name, and the name read (purpose and text) is told as well, so that a
    // reader heard every choice twice. A title's "&" makes no shortcut here.
    QString m_fieldText;
};
