#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;

// The inputs of a series deletion: the series title as Google has it, a
// detail line, the field where the user types that title again, the
// acknowledgement and a footnote. Confirmed once the box is ticked and the
// typed text equals the title (canonically equivalent forms count as equal;
// no trimming, no case folding).
class SeriesTitleConfirmation : public QWidget
{
    Q_OBJECT

public:
    struct Texts
    {
        QString placeholder;
        QString accessibleName;
        QString acknowledgement;
        QString footnote;
    };

    SeriesTitleConfirmation(const Texts &texts, QWidget *parent = nullptr);

    void setSeriesTitle(const QString &title);
    // The line under the title; `secondary` shows it in the caption style.
    void setDetail(const QString &text, bool secondary);
    bool isConfirmed() const;

Q_SIGNALS:
    void confirmationChanged();

private:
    QString m_seriesTitle;
    QLabel *m_title = nullptr;
    QLabel *m_detail = nullptr;
    QLineEdit *m_typed = nullptr;
    QCheckBox *m_acknowledged = nullptr;
};
