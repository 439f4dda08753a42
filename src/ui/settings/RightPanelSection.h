#pragma once

#include <QGroupBox>

class QCheckBox;
class SegmentedPicker;
class Settings;

// "右パネル": what the calendar screen's right panel shows at launch, and
// whether it lists pending tasks. A stored mode other than 0 or 1 shows none.
class RightPanelSection : public QGroupBox
{
    Q_OBJECT

public:
    explicit RightPanelSection(Settings &settings, QWidget *parent = nullptr);

    void refresh();

private:
    Settings &m_settings;
    SegmentedPicker *m_mode;
    QCheckBox *m_showOverdue;
};
