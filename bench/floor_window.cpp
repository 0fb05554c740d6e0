// The floor of the start-up measurement: a minimal Qt Widgets window, a line
// edit over a text edit showing Chinese text as the program's window does,
// started the same way as the program.

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Kavrun floor"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLineEdit(&window));
    auto* text = new QPlainTextEdit(&window);
    text->setPlainText(QStringLiteral("澈岚扩展名助手：输入扩展名，即可查看其注释。"));
    layout->addWidget(text);
    window.resize(517, 343);
    window.show();
    return QApplication::exec();
}
