#include "Platform/AppKit/NSNib.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSView.h"

#include <QMetaMethod>
#include <QPointer>

namespace {

// Receives a signal of a form's object and sends the row's action.
class ActionRelay : public QObject {
    Q_OBJECT
public:
    ActionRelay(QObject* object, NSObject* target, std::string action)
        : QObject(object), m_target(target), m_hasTarget(target != nullptr), m_action(std::move(action))
    {
    }

public slots:
    void send()
    {
        // A target that has gone sends nothing rather than falling back to the chain.
        NSObject* target = m_target.get();
        if (m_hasTarget && !target)
            return;
        NSApplication::sharedApplication()->sendAction(m_action, target, dynamic_cast<NSObject*>(parent()));
    }

private:
    NSWeak<NSObject> m_target;
    bool m_hasTarget;
    std::string m_action;
};

void collectViews(QWidget* widget, std::vector<NSView*>& views)
{
    if (auto* view = dynamic_cast<NSView*>(widget))
        views.push_back(view);
    for (QObject* child : widget->children()) {
        if (auto* childWidget = qobject_cast<QWidget*>(child))
            collectViews(childWidget, views);
    }
}

} // namespace

std::vector<std::string> NSNib::connectActions(const std::vector<ActionConnection>& table)
{
    std::vector<std::string> failures;
    for (const ActionConnection& row : table) {
        const std::string name = row.object ? row.object->objectName().toStdString() : std::string("(none)");
        if (!row.object || !row.signal) {
            failures.push_back("no object for action " + row.action);
            continue;
        }
        const QByteArray signature = QMetaObject::normalizedSignature(row.signal);
        if (row.object->metaObject()->indexOfSignal(signature.constData()) < 0) {
            failures.push_back(name + " has no signal " + row.signal + " for action " + row.action);
            continue;
        }
        auto* relay = new ActionRelay(row.object, row.target, row.action);
        // The string form lets a signal with arguments reach a slot without any.
        const QByteArray signal = "2" + signature;
        if (!QObject::connect(row.object, signal.constData(), relay, "1send()")) {
            delete relay;
            failures.push_back(name + " could not connect " + row.signal + " to " + row.action);
        }
    }
    return failures;
}

void NSNib::awaken(QWidget* root, std::initializer_list<NSResponder*> others)
{
    std::vector<NSView*> views;
    if (root)
        collectViews(root, views);
    // Parents first, each from Qt's placement alone: a parent that took its frame must not
    // place its children from frames they have not taken yet.
    for (NSView* view : views)
        view->adoptQtGeometry(true);
    for (NSView* view : views)
        view->awakeFromNib();
    for (NSResponder* other : others) {
        if (other)
            other->awakeFromNib();
    }
}

#include "NSNib.moc"
