/*
 * Builds the main window's fixed texts from GBK literals, each once, in a function-local static,
 * and hands out references to them. Only the length title is made anew on each call, from a prefix
 * and a suffix that are themselves kept.
 */
#include "product/product_texts.h"

#include "platform/literal.h"
#include "product/version.h"

namespace kavrun {

const Text& IdleTitle() {
    static const Text title = Gbk("澈岚扩展名助手(Kavrun) " KAVRUN_VERSION " - 开发：砚舟");
    return title;
}

Text AnnotationLengthTitle(long long length) {
    // The prefix copies IdleTitle on the first call and keeps it, so every later title starts with
    // that same text.
    static const Text prefix = IdleTitle() + Gbk(" - 当前长度：");
    static const Text suffix = Gbk("(最大允许长度为 512 字节)");
    // For a length of 300 this gives the idle title, the current-length label, the digits 300,
    // then the note on the 512-byte limit.
    return prefix + text::numberToText(length) + suffix;
}

const Text& HelpText() {
    // Lines are joined with \r\n, as in the tray tip.
    static const Text help =
        Gbk("这是一款操作简单的扩展名查询和自我编辑工具。\r\n"
            "开发：砚舟（澈岚工作室），联系电话：000-0000-0000\r\n"
            "博客：https://kavrun.example.org/blog或https://yanzhou.example.net\r\n"
            "\r\n"
            "操作要点：\r\n"
            "\r\n"
            "◎在小编辑框中输入要查询的扩展名，注释信息就会显示出来。\r\n"
            "\r\n"
            "◎要查看扩展名的详细信息，请点击“问问百科？”按钮，网页版请点击左边蓝色链接\r\n"
            "\r\n"
            "◎可以自己加入和修改、删除扩展名数据，或者将网友共享的数据导入以扩充本地数据库"
            "（当然你也可以将自己的数据导出与他人共享）\r\n"
            "\r\n"
            "◎共享和更新地址：https://kavrun.example.org/share\r\n"
            "\r\n"
            "◎在小编辑框中输入“?”可查看本帮助");
    return help;
}

const Text& TrayTip() {
    static const Text tip =
        Gbk("澈岚扩展名助手 - 查询和管理扩展名的好工具\r\n开发：砚舟 电话：000-0000-0000");
    return tip;
}

}  // namespace kavrun
