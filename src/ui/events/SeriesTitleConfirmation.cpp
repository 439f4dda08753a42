/*
 * Makes the user type the series title again and tick a box before a deletion counts as confirmed.
 * Both inputs emit confirmationChanged, and the owner then asks isConfirmed(), which works out its
 * answer from the widgets and m_seriesTitle each time. Nothing stores the confirmed state, so it
 * can be lost again as easily as it was gained.
 */
#include "SeriesTitleConfirmation.h"

#include "OperationSheet.h"

#include "ui/base/DorvikTheme.h"
#include "ui/base/WrappingCheckBox.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

SeriesTitleConfirmation::SeriesTitleConfirmation(const Texts &texts, QWidget *parent)
    : QWidget(parent)
{
    using Style = DorvikTheme::TextStyle;
    const int width = OperationSheet::sheetWidth - 48;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_title = DorvikTheme::plainLabel(QString(), Style::body, false, this);
    m_title->setObjectName(QStringLiteral("seriesTitleLabel"));
    QFont semibold = m_title->font();
    semibold.setWeight(QFont::DemiBold);
    m_title->setFont(semibold);
    // Lets the user select the title with the mouse and copy it into the field below.
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_detail = DorvikTheme::plainLabel(QString(), Style::callout, false, this);
    m_detail->setObjectName(QStringLiteral("seriesDetailLabel"));
    m_typed = new QLineEdit(this);
    m_typed->setObjectName(QStringLiteral("confirmationTitleField"));
    m_typed->setPlaceholderText(texts.placeholder);
    m_typed->setAccessibleName(texts.accessibleName);
    m_acknowledged = new WrappingCheckBox(texts.acknowledgement, this);
    m_acknowledged->setObjectName(QStringLiteral("acknowledgedCheckBox"));
    m_acknowledged->setFont(DorvikTheme::font(Style::callout));
    QLabel *footnote = DorvikTheme::plainLabel(texts.footnote, Style::caption, true, this);
    footnote->setObjectName(QStringLiteral("seriesFootnote"));

    for (QLabel *label : {m_title, m_detail, footnote})
        label->setFixedWidth(width);
    column->addWidget(m_title);
    column->addWidget(m_detail);
    column->addWidget(m_typed);
    column->addWidget(m_acknowledged);
    column->addWidget(footnote);

    // Fires for every change of the text or the box, also when the answer of isConfirmed() stays
    // the same; it carries no state of its own.
    connect(m_typed, &QLineEdit::textChanged, this, &SeriesTitleConfirmation::confirmationChanged);
    connect(m_acknowledged, &QCheckBox::toggled, this,
            &SeriesTitleConfirmation::confirmationChanged);
}

// Sets the shown title and the one isConfirmed() compares with together, so the user is held to
// the title on screen. It emits nothing: a caller that changes the title after typing has begun
// has to ask isConfirmed() again itself.
void SeriesTitleConfirmation::setSeriesTitle(const QString &title)
{
    m_seriesTitle = title;
    m_title->setText(title);
}

void SeriesTitleConfirmation::setDetail(const QString &text, bool secondary)
{
    m_detail->setText(text);
    m_detail->setFont(DorvikTheme::font(secondary ? DorvikTheme::TextStyle::caption
                                                  : DorvikTheme::TextStyle::callout));
    if (secondary)
        DorvikTheme::makeSecondary(*m_detail);
}

// Both conditions must hold at the moment of the call. For the title "Team", a ticked box with
// "Team" typed confirms; "team" or "Team" with a space after it does not, and unticking the box
// takes the confirmation back.
bool SeriesTitleConfirmation::isConfirmed() const
{
    return m_acknowledged->isChecked() &&
           OperationSheet::typedTextMatches(m_typed->text(), m_seriesTitle);
}
