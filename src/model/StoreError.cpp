#include "model/StoreError.h"

using namespace Qt::Literals::StringLiterals;

StoreError::StoreError(Case errorCase, const QString &detail)
    : StoreError(FullText(), errorCase, sentence(errorCase) + u'\n' + detail)
{}

StoreError::StoreError(FullText, Case errorCase, const QString &description)
    : CaseError(errorCase, description)
{}

StoreError StoreError::injectedForTesting(const QString &description)
{
    return StoreError(FullText(), Case::injectedForTesting, description);
}

QString StoreError::sentence(Case errorCase)
{
    switch (errorCase) {
    case Case::openFailed:
        return u"保存ファイルを開けません。"_s;
    case Case::newerVersion:
        return u"保存ファイルは新しいバージョンのDorvikで作成されています。"_s;
    case Case::notDorvikFile:
        return u"保存ファイルはDorvikのデータではありません。"_s;
    case Case::schemaMismatch:
        return u"保存ファイルの形式がこのバージョンのDorvikと一致しません。"_s;
    case Case::folderNotCreated:
        return u"保存先のフォルダーを作成できません。"_s;
    case Case::fileNotCreated:
        return u"保存ファイルを作成できません。"_s;
    case Case::saveFailed:
        return u"ローカルデータを保存できませんでした。"_s;
    case Case::alreadyInContext:
        return u"このレコードはすでに保存先に登録されています。"_s;
    case Case::previewNotStorable:
        return u"プレビュー用のレコードは保存できません。"_s;
    case Case::duplicateKey:
        return u"同じ識別子のレコードがすでに存在します。"_s;
    case Case::injectedForTesting:
        return u"テストが求めた失敗です。"_s;
    }
    return {};
}
