#include "ui/settings/TaskRepeatSection.h"

#include "ui/base/DisclosureGroup.h"
#include "ui/settings/SettingsForm.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TaskRepeatSection::TaskRepeatSection(QWidget *parent) : QGroupBox(u"タスクの繰り返し"_s, parent)
{
    setObjectName(u"taskRepeatSection"_s);
    auto *group = new DisclosureGroup(u"仕組みとGoogle純正との違い"_s, this);
    group->setObjectName(u"taskRepeatDisclosure"_s);
    group->contentLayout()->setSpacing(10);
    group->contentLayout()->setContentsMargins(0, 6, 0, 6);
    const QStringList texts{
        u"タスク編集の「Dorvikで繰り返す」で、毎日・毎週・毎月・毎年を選べます。初期状態はオフです。"_s,
        u"このコンピューターでルールを管理します。未来分はプレビューで、前回の完了を確認した後に次"
        u"の1件をGoogl"
        u"eへ作成します。"
        u"アプリ終了中は作成せず、次回同期時に処理します。月末・うるう日はその月の最終日に合わせます。"_s,
        u"Google純正の繰り返しは自動判定・取り込みできません。同じタスクで併用すると重複するおそれ"
        u"があります。"
        u"純正側の繰り返しを解除してから使ってください。"_s,
        u"ルールは他のコンピューターへ同期しません。このコンピューターのアカウントキャッシュを消去"
        u"するとルールも消えます"
        u"。"
        u"子タスク・割り当てタスクは対象外です。"_s,
        u"作成確認用の管理番号がGoogleのメモ末尾に付きます。通信結果が不明なときは二重作成を避けて"
        u"停止することがあります。"
        u"ルールの停止や完了の取り消しを行っても、作成済みの次回タスクは残ります。"_s,
    };
    for (const QString &text : texts)
        group->contentLayout()->addWidget(SettingsForm::note(text, group));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
}
