/*
 * Builds the user-facing text of a store failure. The public constructors pick the case's
 * sentence, add a remedy if an SQLite code came along, append the detail and hand the finished
 * text to the private FullText constructor. A test failure goes straight to that constructor, so
 * its text gets no sentence or detail added.
 */
#include "model/StoreError.h"

#include "platform/FailureDescription.h"

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

StoreError::StoreError(Case errorCase, const QString &detail)
    : StoreError(FullText(), errorCase, withDetail(sentence(errorCase), detail))
{}

StoreError::StoreError(Case errorCase, int sqliteCode, const QString &detail)
    : StoreError(FullText(), errorCase,
                 withDetail(sentence(errorCase) + remedy(sqliteCode), detail))
{}

QString StoreError::remedy(int sqliteCode)
{
    // Extended result codes keep the primary code in their low byte, so the mask lets one label
    // serve a whole family: SQLITE_IOERR_READ is 266, and 266 & 0xff is 10, SQLITE_IOERR.
    switch (sqliteCode & 0xff) {
    case SQLITE_FULL:
        return u"端末の空き容量が足りません。空き容量を増やしてください。"_s;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return u"ローカルデータのファイルが壊れています。Dorvikを再起動してください。"_s;
    case SQLITE_CANTOPEN:
        return u"ローカルデータのファイルを開けません。保存先のフォルダーと権限を確認してください。"_s;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return u"ローカルデータのファイルに書き込めません。ファイルの権限を確認してください。"_s;
    case SQLITE_IOERR:
        return u"ディスクの読み書きに失敗しました。ディスクの状態を確認してください。"_s;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return u"ローカルデータのファイルを別の処理が使用中です。しばらくしてから再試行してください。"_s;
    default:
        return {};
    }
}

// The tag keeps this overload apart from the public one taking a case and a detail, which would
// put the case's sentence in front of the text.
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
    // Reached only by a value that is no enumerator.
    return {};
}
