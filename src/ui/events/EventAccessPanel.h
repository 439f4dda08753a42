#pragma once

#include "model/EventAccessSettings.h"
#include "ui/events/EventAccessRules.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QVBoxLayout;

// The event's visibility and availability: editable pickers with what a
// change does and an acknowledgement, the values read-only with the reason,
// or a request to wait for sync. The panel edits nothing itself: it
// reports the user's choices and shows what the editor holds.
class EventAccessPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int panelWidth = 330;

    // `initial` is what the editor opened with: it decides whether the
    // legacy choice is offered and when the acknowledgement shows.
    EventAccessPanel(const EventAccessSettings &initial, QWidget *parent = nullptr);

    // Shows the editor's values in `mode`; the content is rebuilt only when
    // the mode changes.
    void setValues(EventAccessRules::Mode mode, const EventAccessSettings &access,
                   bool acknowledged);
    EventAccessRules::Mode mode() const { return m_mode; }

Q_SIGNALS:
    void accessEdited(const EventAccessSettings &access);
    void acknowledgedEdited(bool acknowledged);
    void closeRequested();

private:
    void rebuild();
    void buildEditable();
    void buildReadOnly();
    QComboBox *addPicker(const QString &title, const QString &name);
    QLabel *addCaption(const QString &text);

    EventAccessSettings m_initial;
    EventAccessSettings m_access;
    bool m_acknowledged = false;
    EventAccessRules::Mode m_mode = EventAccessRules::Mode::waiting;
    bool m_built = false;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QComboBox *m_visibility = nullptr;
    QComboBox *m_transparency = nullptr;
    QCheckBox *m_acknowledgement = nullptr;
    QLabel *m_acknowledgementNote = nullptr;
    QLabel *m_visibilityValue = nullptr;
    QLabel *m_transparencyValue = nullptr;
};
