#pragma once

#include <QGroupBox>

class SegmentedPicker;
class Settings;

// "タスク画面": the task screen's layout and the matrix's card density.
class TaskScreenSection : public QGroupBox
{
    Q_OBJECT

public:
    explicit TaskScreenSection(Settings &settings, QWidget *parent = nullptr);

    void refresh();

private:
    Settings &m_settings;
    SegmentedPicker *m_viewMode;
    SegmentedPicker *m_density;
};
