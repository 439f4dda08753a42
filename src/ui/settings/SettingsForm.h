#pragma once

#include <QString>

class GoogleSignInService;
class ModelContext;
class QBoxLayout;
class QComboBox;
class QGroupBox;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QVariant;
class QWidget;
class Settings;

// What every part of the settings window works on; all outlive the window.
struct SettingsViewContext
{
    Settings &settings;
    ModelContext &context;
    GoogleSignInService &signIn;
};

// The pieces every section of the settings window is made of.
namespace SettingsForm {

// A titled section; its layout is a QVBoxLayout.
QGroupBox *section(const QString &title, const QString &objectName, QWidget *parent);
QVBoxLayout *sectionLayout(QGroupBox &section);
// An explanation in the caption style and the secondary colour, wrapped.
QLabel *note(const QString &text, QWidget *parent);
// A tab of the window: its content scrolls, without a frame.
void makePage(QScrollArea &page);
// A label on the left, the control on the right; a control that `fillsRow`
// takes all the room beside the label. A control other than a text is named
// after the label unless it has a name of its own.
void addRow(QBoxLayout &layout, const QString &label, QWidget *control, bool fillsRow = false);
// Selects the item whose data is `value`, or none; emits nothing.
void selectData(QComboBox &combo, const QVariant &value);
// A warning line in `color`'s role: orange warnings, red errors.
QLabel *warning(const QString &text, const QString &objectName, bool isError, QWidget *parent);

} // namespace SettingsForm
