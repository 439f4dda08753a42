#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

// The notice over the top of the window while a series operation waits for
// its result to be checked: what was done, and "結果を確認", which opens the
// operation's sheet. It only shows; the window decides when and for which
// recorded row.
class SeriesResultBanner : public QWidget
{
    Q_OBJECT

public:
    static inline const QString checkButtonText = QStringLiteral("結果を確認");
    // Room kept above the plate.
    static constexpr int topGap = 8;

    explicit SeriesResultBanner(std::function<void()> openResult, QWidget *parent = nullptr);

    // The text for a recorded row of `kind`; the whole-series delete's for
    // any kind it does not know.
    static QString text(const QString &kind);
    void setKind(const QString &kind);
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void()> m_openResult;
    QLabel *m_label = nullptr;
    QPushButton *m_button = nullptr;
};
