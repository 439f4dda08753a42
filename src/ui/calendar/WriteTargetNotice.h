#pragma once

#include <QWidget>

// The notice under the calendar header while no calendar takes new events:
// events are read-only, and a link opens the settings to choose one.
class WriteTargetNotice : public QWidget
{
    Q_OBJECT

public:
    explicit WriteTargetNotice(QWidget *parent = nullptr);

    static inline const QString text =
        QStringLiteral("予定の書き込み先が未選択です。予定は読み取り専用で表示されています。");

Q_SIGNALS:
    void openSettingsRequested();
};
