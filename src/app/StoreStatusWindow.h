#pragma once

#include <QWidget>

class ModelContext;

// Until the main window exists: how many rows of each cached model the store
// holds, and the open error when the store file could not be used.
class StoreStatusWindow : public QWidget
{
    Q_OBJECT

public:
    StoreStatusWindow(const ModelContext &context, const QString &openError,
                      QWidget *parent = nullptr);
};
