#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class ContentUnavailableView;
class QVBoxLayout;

// The settings window. It shows the settings view installed with
// setContentWidget, or, when the store could not be opened,
// "設定を開けません" with the start-up message at 520 × 260.
class SettingsWindow : public QWidget
{
    Q_OBJECT

public:
    static const QString storeFailureTitle;
    static constexpr QSize storeFailureSize{520, 260};

    explicit SettingsWindow(const std::optional<QString> &startupError, QWidget *parent = nullptr);
    ~SettingsWindow() override;

    bool showsStoreFailure() const { return m_failure != nullptr; }
    // Whether there is anything to show: the failure, or an installed view.
    bool hasContent() const { return showsStoreFailure() || m_content; }
    // Takes `content` in place of the previous one; ignored, and `content`
    // deleted, while the store failure is shown.
    void setContentWidget(QWidget *content);
    QWidget *contentWidget() const { return m_content; }

    // Shows the window in front, when it has content.
    void open();

Q_SIGNALS:
    void contentChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    ContentUnavailableView *m_failure = nullptr;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_content;
};
