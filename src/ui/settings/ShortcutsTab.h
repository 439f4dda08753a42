#pragma once

#include <QScrollArea>

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;
class Settings;

// "ショートカット": the shortcuts of "予定を追加" and "タスクを追加", a modifier
// choice and one typed key each. It warns, without refusing, when both are
// equal or when one is a key the window keeps for itself.
class ShortcutsTab : public QScrollArea
{
    Q_OBJECT

public:
    static const QString conflictText;
    static const QString reservedText;

    explicit ShortcutsTab(Settings &settings, QWidget *parent = nullptr);

    void refresh();

private:
    struct Row
    {
        QString keySetting;
        QString modifiersSetting;
        QString defaultKey;
        QString defaultModifiers;
        QComboBox *modifiers;
        QLineEdit *key;
        QLabel *label;
        // Right under the row: its own shortcut is one the window keeps.
        QWidget *reserved;
    };

    Row makeRow(QWidget &parent, const QString &title, const QString &name, int bindingIndex);
    void keyEdited(const Row &row, const QString &text);
    QString storedKey(const Row &row) const;
    QString storedModifiers(const Row &row) const;

    Settings &m_settings;
    QList<Row> m_rows;
    QWidget *m_conflict;
};
