#pragma once

// What assistive tools see of a window: its accessible tree, walked through
// Qt's accessibility interfaces as a screen reader's bridge walks it.

#include <QAccessible>
#include <QAccessibleInterface>
#include <QObject>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace kavrun::testing {

struct AccessibleControl {
    QString objectName;  // the design name, where the object has one
    QString className;
    QString name;
    QString description;
    bool focusable = false;
    QAccessible::Role role = QAccessible::NoRole;
    QStringList actions;  // what an assistive tool can do with it
};

inline void CollectAccessible(QAccessibleInterface* node, std::vector<AccessibleControl>& out) {
    if (node == nullptr || !node->isValid()) {
        return;
    }
    const QObject* object = node->object();
    QAccessibleActionInterface* actions = node->actionInterface();
    out.push_back(
        {object != nullptr ? object->objectName() : QString(),
         object != nullptr ? QString::fromLatin1(object->metaObject()->className()) : QString(),
         node->text(QAccessible::Name), node->text(QAccessible::Description),
         static_cast<bool>(node->state().focusable), node->role(),
         actions != nullptr ? actions->actionNames() : QStringList()});
    for (int i = 0; i < node->childCount(); ++i) {
        CollectAccessible(node->child(i), out);
    }
}

// Every node under the window, the window included, depth first.
inline std::vector<AccessibleControl> AccessibleTree(QObject* window) {
    std::vector<AccessibleControl> out;
    CollectAccessible(QAccessible::queryAccessibleInterface(window), out);
    return out;
}

// A name a screen reader can say: it has a letter (so "×" or "..." is none).
inline bool IsSpeakable(const QString& name) {
    return std::any_of(name.begin(), name.end(), [](QChar c) { return c.isLetter(); });
}

}  // namespace kavrun::testing
