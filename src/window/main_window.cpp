/*
 * Builds the main window's fixed layout: a row of seven buttons, a link, the extension line edit
 * with a button beside it, the annotation box, and the import settings panel laid over that box
 * and hidden at start. Each control is placed at absolute coordinates under its design name. It
 * then gets a place in the tab order and a name and description for screen readers. The window
 * holds no behaviour of its own: it calls the onResized, onClosing, onImportRightReleased and
 * onFirstPainted callbacks the application assigns, each only when set.
 */
#include "window/main_window.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "platform/literal.h"
#include "platform/qt/accessible_roles.h"
#include "platform/qt/annotation_edit.h"
#include "platform/qt/designed_controls.h"
#include "platform/qt/link_label_widget.h"
#include "platform/qt/outer_placement.h"

namespace kavrun {

namespace {

constexpr int kOuterWidth = 517;
constexpr int kOuterHeight = 343;

// Spreads the rectangle into four numbers so each layout line reads as x, y, width, height.
template <typename Control>
Control* Place(Control* control, const char* name, int x, int y, int width, int height) {
    // Qualified so the overload taking a QRect is called and not this template again.
    return kavrun::Place(control, name, QRect(x, y, width, height));
}

// Buttons default to 64 by 24; the top row steps 72 pixels, so 6, 78, 150 and so on up to 438.
QPushButton* Button(QWidget* parent, const char* name, const char* caption, int x, int y,
                    int width = 64, int height = 24) {
    return Place(new QPushButton(U(caption), parent), name, x, y, width, height);
}

}  // namespace

MainWindow::MainWindow() {
    ExposeAsFrame(*this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    OuterPlacement::Apply(*this, {kOuterWidth, kOuterHeight});

    addButton = Button(this, "按钮添加", "添加(&T)", 6, 8);
    modifyButton = Button(this, "按钮修改", "修改(&X)", 78, 8);
    deleteButton = Button(this, "按钮删除", "删除(&S)", 150, 8);
    importButton = Button(this, "按钮导入", "导入(&R)", 222, 8);
    exportButton = Button(this, "按钮导出", "导出(&C)", 294, 8);
    clearButton = Button(this, "按钮清空", "清空(&Q)", 366, 8);
    countButton = Button(this, "按钮记录总数", "记录总数", 438, 8);

    encyclopediaLink = Place(new LinkLabelWidget(this), "超级链接框网页版百科", 3, 40, 109, 24);
    encyclopediaLink->setCaption(Gbk("网页版百科(&W)..."));
    encyclopediaLink->setFont(SongTi(9));

    extensionBox = Place(new QLineEdit(this), "编辑框扩展名", 150, 40, 208, 24);
    extensionBox->setMaxLength(32767);
    QPalette blue = extensionBox->palette();
    blue.setColor(QPalette::Text, Qt::blue);
    blue.setColor(QPalette::Base, Qt::white);
    extensionBox->setPalette(blue);
    KeepSelectionVisible(extensionBox, true);

    encyclopediaButton = Button(this, "按钮百科", "问问百科？", 368, 40, 134, 24);

    annotationBox = Place(new AnnotationEdit(this), "编辑框注释", 8, 72, 496, 232);
    annotationBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    annotationBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab leaves the box instead of inserting a tab character, so the tab order set below can go
    // on to the panel's controls.
    annotationBox->setTabChangesFocus(true);
    QPalette black = annotationBox->palette();
    black.setColor(QPalette::Text, Qt::black);
    black.setColor(QPalette::Base, Qt::white);
    annotationBox->setPalette(black);
    KeepSelectionVisible(annotationBox, false);

    // At 25, 99 with 232 by 112 the panel lies wholly inside the annotation box's area (8, 72 to
    // 504, 304), which is why it needs the opaque fill below.
    importSettings = Place(new QGroupBox(U("导入设置"), this), "分组框导入", 25, 99, 232, 112);
    importSettings->setAlignment(Qt::AlignLeft);
    importSettings->setFocusPolicy(Qt::NoFocus);
    // The panel is shown over the annotation box: opaque, in the window's colour.
    importSettings->setBackgroundRole(QPalette::Window);
    importSettings->setAutoFillBackground(true);
    importLabel = Place(new QLabel(U("当将导入的数据与已有数据出现重复时："), importSettings),
                        "标签2", 8, 24, 216, 16);
    keepRadio =
        Place(new QRadioButton(U("保留原数据"), importSettings), "单选框保留", 8, 48, 80, 24);
    overwriteRadio =
        Place(new QRadioButton(U("覆盖原数据"), importSettings), "单选框覆盖", 136, 48, 80, 24);
    autoRadio = Place(new QRadioButton(U("自动判断"), importSettings), "单选框自动", 8, 80, 80, 24);
    manualRadio =
        Place(new QRadioButton(U("手动审查"), importSettings), "单选框手动", 136, 80, 80, 24);
    // Auto is the starting choice, so ReadDuplicatePolicy gives Auto until the user picks another
    // button.
    autoRadio->setChecked(true);
    // Top right corner of the panel: x 208 plus width 16 reaches the panel's width of 232.
    closeSettingsButton = Button(importSettings, "按钮关闭", "×", 208, 0, 16, 16);
    closeSettingsButton->setFont(SongTi(9, true));
    // Starts hidden, so isPanelShown first reports false and the first toggle shows it.
    importSettings->hide();

    // The link is left out of this chain; the panel's controls come last and take focus only while
    // the panel is shown.
    QWidget* order[] = {addButton,          modifyButton,  deleteButton,       importButton,
                        exportButton,       clearButton,   countButton,        extensionBox,
                        encyclopediaButton, annotationBox, keepRadio,          overwriteRadio,
                        autoRadio,          manualRadio,   closeSettingsButton};
    // Starting at 1 links each control to the one before it: 14 links for 15 controls.
    for (std::size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
    // The window watches the import button for right-button releases, which a push button does not
    // report as a signal.
    importButton->installEventFilter(this);
    extensionBox->setFocus();
    nameForAssistiveTools();
}

void MainWindow::nameForAssistiveTools() {
    // What a screen reader says: the caption without its access key, and what
    // the control does where the caption does not tell.
    struct Naming {
        QWidget* control;
        const char* name;
        const char* description;
    };
    const Naming namings[] = {
        {addButton, "添加", "把扩展名框中的扩展名和注释框中的注释添加为新记录"},
        {modifyButton, "修改", "用注释框中的注释修改当前扩展名的记录"},
        {deleteButton, "删除", "删除当前扩展名的记录"},
        {importButton, "导入", "导入交换格式的扩展名数据；右键单击显示或隐藏导入设置"},
        {exportButton, "导出", "把全部记录导出到剪贴板"},
        {clearButton, "清空", "删除全部记录"},
        {countButton, "记录总数", "显示记录的总数"},
        {extensionBox, "扩展名", "输入要查询的扩展名，注释随即显示；输入“?”查看帮助"},
        {encyclopediaButton, "问问百科", "在注释框中显示该扩展名的百科摘要"},
        {annotationBox, "注释", "扩展名的注释，最多可输入 512 字节"},
        {importSettings, "导入设置", "导入的数据与已有数据重复时怎样处理"},
        {importLabel, "当将导入的数据与已有数据出现重复时：", ""},
        {keepRadio, "保留原数据", "重复时保留已有的记录，舍弃导入的数据"},
        {overwriteRadio, "覆盖原数据", "重复时用导入的数据覆盖已有的记录"},
        {autoRadio, "自动判断", "重复时保留注释较长的一方"},
        {manualRadio, "手动审查", "重复时逐条询问"},
        {closeSettingsButton, "关闭导入设置", ""},
    };
    for (const Naming& naming : namings) {
        NameForAssistiveTools(naming.control, naming.name, naming.description);
    }
    // The link's name follows its caption, which tells whether an article is known.
    encyclopediaLink->setAccessibleDescription(U("在浏览器中打开该扩展名的百科文章"));
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (onResized) {
        onResized();
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (onClosing) {
        onClosing();
    }
    // Always accepted: onClosing runs first but cannot stop the close.
    event->accept();
}

void MainWindow::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // painted_ is set before scheduling, so later paints never schedule the callback again; when
    // onFirstPainted is still unset at the first paint, a later paint can run it once it is set.
    if (!painted_ && onFirstPainted) {
        painted_ = true;
        // After this paint has reached the screen.
        QTimer::singleShot(0, this, onFirstPainted);
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Only a right-button release inside the button counts, so a press dragged off the button does
    // nothing, as with a cancelled click.
    if (watched == importButton && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton && onImportRightReleased &&
        importButton->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        onImportRightReleased();
    }
    // Never consumes the event: the button still gets its release.
    return QWidget::eventFilter(watched, event);
}

}  // namespace kavrun
