#pragma once

#include <QGroupBox>

class ColorSwatchButton;
class Settings;

// "祝日と行事": the colour of the holiday calendar's observances, kept as one
// entry of the colour overrides.
class ObservanceSection : public QGroupBox
{
    Q_OBJECT

public:
    explicit ObservanceSection(Settings &settings, QWidget *parent = nullptr);

    void refresh();

private:
    void setObservanceColor(const QColor &color);

    Settings &m_settings;
    ColorSwatchButton *m_swatch;
};
