#include "platform/qt/accessible_roles.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

#include "platform/qt/link_label_widget.h"

namespace kavrun {

namespace {

constexpr char kFrameProperty[] = "kavrunAccessibleFrame";

// The link label as a link that a screen reader or a switch can press: the
// press runs what a left click runs. It stays out of the Tab order.
class AccessibleLink : public QAccessibleWidget {
  public:
    explicit AccessibleLink(LinkLabelWidget* link) : QAccessibleWidget(link, QAccessible::Link) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.linked = true;
        return state;
    }

    QStringList actionNames() const override {
        return QAccessibleWidget::actionNames() << pressAction();
    }

    void doAction(const QString& actionName) override {
        if (actionName == pressAction()) {
            static_cast<LinkLabelWidget*>(widget())->press();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }
};

// Asked from the most derived class up, before Qt's own factory. The
// program's widgets have no meta-object of their own, so they are told by
// their type and mark, not their class name.
QAccessibleInterface* ProgramInterface(const QString& className, QObject* object) {
    if (object == nullptr || !object->isWidgetType()) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    if (auto* link = dynamic_cast<LinkLabelWidget*>(widget)) {
        return new AccessibleLink(link);
    }
    if (className == QLatin1String("QWidget") && widget->isWindow() &&
        widget->property(kFrameProperty).toBool()) {
        return new QAccessibleWidget(widget, QAccessible::Window);
    }
    return nullptr;
}

}  // namespace

void InstallAccessibleInterfaces() {
    static const bool installed = [] {
        QAccessible::installFactory(ProgramInterface);
        return true;
    }();
    (void)installed;
}

void ExposeAsFrame(QWidget& window) {
    InstallAccessibleInterfaces();
    window.setProperty(kFrameProperty, true);
}

}  // namespace kavrun
