#include "window/qt_translations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

#include <cstdlib>

namespace kavrun::testing {
namespace {

// Each case starts and ends without a translator, so the cases hold in any
// order and in one process.
class QtTranslationsTest : public ::testing::Test {
  protected:
    void TearDown() override { qDeleteAll(qApp->findChildren<QTranslator*>()); }
};

// The Ctrl+O dialog, as QFileDialog::getOpenFileName builds it where the
// desktop has no dialog of its own.
struct FileDialogTexts {
    QString lookIn;
    QString fileName;
    QString accept;
    QString cancel;
};

FileDialogTexts OpenFileDialogTexts() {
    QFileDialog dialog(nullptr, QString::fromUtf8("选择要识别的文件"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    auto* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    auto* fileName = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    if (buttons == nullptr || lookIn == nullptr || fileName == nullptr) {
        ADD_FAILURE() << "the file dialog's widgets are not where they were";
        return {};
    }
    return {lookIn->text(), fileName->text(), buttons->button(QDialogButtonBox::Open)->text(),
            buttons->button(QDialogButtonBox::Cancel)->text()};
}

// main runs the tests under LANG=zh_CN.UTF-8: the start-up's call takes the
// desktop's locale.
TEST_F(QtTranslationsTest, TheFileDialogIsChineseUnderAChineseLocale) {
    ASSERT_EQ(QLocale().uiLanguages().value(0), QStringLiteral("zh-CN"));
    ASSERT_TRUE(LoadQtTranslations());
    const FileDialogTexts texts = OpenFileDialogTexts();
    EXPECT_EQ(texts.lookIn, QString::fromUtf8("查找范围："));
    EXPECT_EQ(texts.fileName, QString::fromUtf8("文件名称(&N)："));
    EXPECT_EQ(texts.accept, QString::fromUtf8("打开(&O)"));
    EXPECT_EQ(texts.cancel, QString::fromUtf8("取消"));
    QDialogButtonBox standard(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(standard.button(QDialogButtonBox::Ok)->text(), QString::fromUtf8("确定"));
    EXPECT_EQ(standard.button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8("取消"));
}

TEST_F(QtTranslationsTest, TraditionalChineseGetsItsOwnTranslation) {
    ASSERT_TRUE(LoadQtTranslations(QLocale(QStringLiteral("zh_TW"))));
    EXPECT_NE(OpenFileDialogTexts().lookIn, QStringLiteral("Look in:"));
}

// Qt has German texts too, but only a Chinese locale takes the toolkit's
// texts out of English, as the program's own are Chinese.
TEST_F(QtTranslationsTest, AnotherLocaleLoadsNothing) {
    for (const char* name : {"en_US", "de_DE", "C"}) {
        EXPECT_FALSE(LoadQtTranslations(QLocale(QString::fromLatin1(name)))) << name;
        EXPECT_TRUE(qApp->findChildren<QTranslator*>().isEmpty()) << name;
        EXPECT_EQ(OpenFileDialogTexts().lookIn, QStringLiteral("Look in:")) << name;
    }
}

}  // namespace
}  // namespace kavrun::testing

// A desktop in Chinese, whatever the environment the tests were started in.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LANG", "zh_CN.UTF-8");
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) {
        qunsetenv(name);
    }
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
