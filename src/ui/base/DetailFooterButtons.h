#pragma once

class DorvikPrimaryButton;
class QPushButton;
class QWidget;

// The two buttons at the foot of the detail popovers, labelled alike in each:
// "削除" with the trash symbol and the primary "編集" with the pencil.
namespace DetailFooterButtons {

QPushButton *makeDeleteButton(QWidget *parent);
DorvikPrimaryButton *makeEditButton(QWidget *parent);

} // namespace DetailFooterButtons
