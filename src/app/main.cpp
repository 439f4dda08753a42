#include "app/StoreStatusWindow.h"
#include "model/ModelContext.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(u"Dorvik"_s);

    std::unique_ptr<ModelContext> context;
    QString openError;
    try {
        context = ModelContext::openFile(ModelContext::defaultStorePath());
    } catch (const StoreError &error) {
        openError = u"ローカルデータを読み込めませんでした。データは削除されていません。\n"_s +
                    error.description();
        try {
            context = ModelContext::openInMemory();
        } catch (const StoreError &fallbackError) {
            std::fprintf(stderr, "%s\n",
                         qPrintable(u"安全な一時データ領域も初期化できませんでした: "_s +
                                    fallbackError.description()));
            return EXIT_FAILURE;
        }
    }

    StoreStatusWindow window(*context, openError);
    window.show();
    return application.exec();
}
