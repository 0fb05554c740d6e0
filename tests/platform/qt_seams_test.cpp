/*
 * Drives the Qt-facing seams against real widgets. The message-box test arms a timer before show()
 * blocks; the timer inspects the modal box, then presses a button or closes it. The line and
 * annotation boxes must run their change handler on every setText. The file-dialog filter text
 * must become Qt name filters, and captions must reduce to their spoken form. Each test builds its
 * own widgets, so the tests share nothing beyond the running QApplication.
 */
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "inputdlg/qt_file_dialogs.h"
#include "platform/literal.h"
#include "platform/qt/annotation_box.h"
#include "platform/qt/line_edit_box.h"
#include "platform/qt/message_box_dialogs.h"
#include "platform/qt/spoken_caption.h"

namespace kavrun::testing {
namespace {

// What AnswerBoxLater saw of the box. The button texts are sorted, so the comparison does not
// depend on the order in which the buttons are laid out.
struct SeenBox {
    QString caption;
    QString text;
    QStringList buttons;
};

// Looks at the message box that is up, then presses `press` or closes it.
void AnswerBoxLater(SeenBox& seen, QMessageBox::StandardButton press) {
    // The timer fires inside the modal loop that boxes.show runs, so it must be armed before show
    // is called. seen is captured by reference and must outlive that call.
    QTimer::singleShot(50, [&seen, press] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen.caption = box->windowTitle();
        seen.text = box->text();
        for (QAbstractButton* button : box->buttons()) {
            seen.buttons << button->text();
        }
        seen.buttons.sort();
        // NoButton stands for closing the box. The cases expect Information and Warning to answer
        // Ok when closed, and OkCancel and YesNoCancel to answer Cancel.
        if (press == QMessageBox::NoButton) {
            box->reject();  // closed without an answer
        } else {
            box->button(press)->click();
        }
    });
}

TEST(QtMessageBoxes, CaptionButtonsAndAnswers) {
    QtMessageBoxes boxes;
    struct Case {
        MessageKind kind;
        QMessageBox::StandardButton press;
        MessageAnswer answer;
        QStringList buttons;
    };
    const QString ok = QString::fromUtf8("确定");
    const QString cancel = QString::fromUtf8("取消");
    const QString yes = QString::fromUtf8("是(&Y)");
    const QString no = QString::fromUtf8("否(&N)");
    // Each row is a kind, the button pressed, the answer expected and the button texts expected.
    // For example, a YesNoCancel box closed without a press must report Cancel and show all three
    // buttons.
    const Case cases[] = {
        {MessageKind::Information, QMessageBox::Ok, MessageAnswer::Ok, {ok}},
        {MessageKind::Warning, QMessageBox::NoButton, MessageAnswer::Ok, {ok}},
        {MessageKind::OkCancel, QMessageBox::NoButton, MessageAnswer::Cancel, {cancel, ok}},
        {MessageKind::OkCancel, QMessageBox::Ok, MessageAnswer::Ok, {cancel, ok}},
        {MessageKind::YesNoCancel, QMessageBox::No, MessageAnswer::No, {cancel, no, yes}},
        {MessageKind::YesNoCancel, QMessageBox::NoButton, MessageAnswer::Cancel, {cancel, no, yes}},
        {MessageKind::YesNo, QMessageBox::Yes, MessageAnswer::Yes, {no, yes}},
    };
    for (const Case& c : cases) {
        SeenBox seen;
        QStringList expected = c.buttons;
        expected.sort();
        AnswerBoxLater(seen, c.press);
        // The message goes in through Gbk and must appear in the box as the same characters. The
        // caption is the same for every kind.
        EXPECT_EQ(boxes.show(c.kind, Gbk("中文消息")), c.answer) << static_cast<int>(c.kind);
        EXPECT_EQ(seen.caption, QString::fromUtf8("信息："));
        EXPECT_EQ(seen.text, QString::fromUtf8("中文消息"));
        EXPECT_EQ(seen.buttons, expected);
    }
}

// Both boxes run their handler on each setText, even when the text is unchanged, so a caller can
// rely on setText to refresh whatever depends on it.
TEST(TextBoxSeams, SettingTheSameTextStillRunsTheHandler) {
    QLineEdit line;
    LineEditBox lineBox(&line);
    int lineChanges = 0;
    lineBox.setChangeHandler([&] { ++lineChanges; });
    lineBox.setText("doc");
    lineBox.setText("doc");
    EXPECT_EQ(lineChanges, 2);
    EXPECT_EQ(lineBox.text(), "doc");

    AnnotationEdit plain;
    AnnotationBox annotationBox(&plain, 512);
    int annotationChanges = 0;
    annotationBox.setChangeHandler([&] { ++annotationChanges; });
    // The editor shows the CRLF as a single newline, yet text() must give the CRLF form back.
    annotationBox.setText("a\r\nb");
    annotationBox.setText("a\r\nb");
    EXPECT_EQ(annotationChanges, 2);
    EXPECT_EQ(plain.toPlainText(), QStringLiteral("a\nb"));
    EXPECT_EQ(annotationBox.text(), "a\r\nb");
}

TEST(QtFileDialogs, FilterTextsBecomeNameFilters) {
    EXPECT_EQ(
        NameFiltersOf(Gbk("全部文件|*.*|TXT文件|*.txt|")),
        (QStringList{QString::fromUtf8("全部文件 (*.*)"), QString::fromUtf8("TXT文件 (*.txt)")}));
    // The second filter text has a CRLF before its second pair, and it must not reach the name
    // filter. A description that already holds a pattern still gets the pattern appended in
    // parentheses.
    EXPECT_EQ(NameFiltersOf(Gbk("Win文本(*.txt)|*.txt|\r\n所有文档(*.*)|*.*|")),
              (QStringList{QString::fromUtf8("Win文本(*.txt) (*.txt)"),
                           QString::fromUtf8("所有文档(*.*) (*.*)")}));
    // An empty filter text gives no filters, not one empty filter.
    EXPECT_TRUE(NameFiltersOf("").isEmpty());
}

// The spoken form drops a parenthesised access key wherever it sits, bare ampersands, a trailing
// newline, and the three dots or one ellipsis that end the caption. Dots inside the caption, as in
// a...b, stay.
TEST(SpokenCaption, LeavesOutTheAccessKeyAndTheDots) {
    const std::pair<const char*, const char*> cases[] = {
        {"添加(&T)", "添加"},
        {"打开(&D)...", "打开"},
        {"网页版百科(&W)...", "网页版百科"},
        {"查看网页版百科知识(&W)...", "查看网页版百科知识"},
        {"问问百科？", "问问百科？"},
        {"记录总数", "记录总数"},
        {"&Open", "Open"},
        {"a...b", "a...b"},
        {"下一个(&N)…", "下一个"},
        {"选(&X)择", "选择"},
        {"(&😀)表情", "表情"},  // the key is one character, also outside the BMP
        {"省略……", "省略…"},   // only the dots that end the caption
        {"a&&b", "ab"},
        {"关闭(&C)...\n", "关闭"},
    };
    for (const auto& [caption, spoken] : cases) {
        EXPECT_EQ(SpokenCaption(QString::fromUtf8(caption)), QString::fromUtf8(spoken)) << caption;
    }
}

}  // namespace
}  // namespace kavrun::testing
