#pragma once

#include <QGroupBox>
#include <QList>

class ColorSwatchButton;
class QLineEdit;
class Settings;

// "マトリックスの分類": names and colours of the task matrix's four
// categories. A stored list that is not four texts shows the built-in one,
// and the first edit stores all four.
class CategorySection : public QGroupBox
{
    Q_OBJECT

public:
    explicit CategorySection(Settings &settings, QWidget *parent = nullptr);

    void refresh();

private:
    void setCategoryName(int index, const QString &name);
    void setCategoryColor(int index, const QColor &color);

    Settings &m_settings;
    QList<ColorSwatchButton *> m_swatches;
    QList<QLineEdit *> m_names;
};
