#pragma once

#include "ui/settings/DefaultWriteTarget.h"

#include <QGroupBox>

class ModelContext;
class QComboBox;
class QLabel;

// "既定の書き込み先": the calendar new events go to, among the writable ones,
// or none. It loads the selection when it appears signed in and on each
// sign-in, as a rewrite of the flags.
class DefaultWriteSection : public QGroupBox
{
    Q_OBJECT

public:
    static const QString saveFailedText;

    explicit DefaultWriteSection(ModelContext &context, QWidget *parent = nullptr);

    // Reads the selection from the flags, normalising them.
    void load();
    // Rebuilds the choices from the cached calendars.
    void reload();

private:
    void showOutcome(bool saved);

    ModelContext &m_context;
    DefaultWriteTarget m_target;
    QComboBox *m_picker;
    QLabel *m_error;
};
