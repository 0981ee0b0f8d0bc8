#include "Platform/AppKit/NSMenuItem.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSMenu.h"

#include <QAction>
#include <QEvent>
#include <QKeySequence>
#include <QMenu>

namespace {

// The platform's function-key characters (in the Unicode private use area) that key
// equivalents use for named keys.
char32_t firstCodePoint(const std::string& text)
{
    const QString string = QString::fromStdString(text);
    if (string.isEmpty())
        return 0;
    const auto points = string.toUcs4();
    return points.isEmpty() ? 0 : points.front();
}

int qtKeyForCharacter(char32_t c)
{
    switch (c) {
    case '\r':
    case '\n': return Qt::Key_Return;
    case 0x1b: return Qt::Key_Escape;
    case 0x7f:
    case 0x08: return Qt::Key_Backspace;
    case '\t': return Qt::Key_Tab;
    case ' ': return Qt::Key_Space;
    case 0xF700: return Qt::Key_Up;
    case 0xF701: return Qt::Key_Down;
    case 0xF702: return Qt::Key_Left;
    case 0xF703: return Qt::Key_Right;
    case 0xF728: return Qt::Key_Delete;
    case 0xF729: return Qt::Key_Home;
    case 0xF72B: return Qt::Key_End;
    case 0xF72C: return Qt::Key_PageUp;
    case 0xF72D: return Qt::Key_PageDown;
    default: break;
    }
    if (c >= 0xF704 && c <= 0xF70F) // F1 to F12
        return Qt::Key_F1 + int(c - 0xF704);
    // Qt's keys of letters are their upper-case characters; the other printable characters
    // are their own keys.
    const QString upper = QString::fromUcs4(&c, 1).toUpper();
    const auto points = upper.toUcs4();
    return points.isEmpty() ? 0 : int(points.front());
}

QString menuText(const std::string& title)
{
    // A lone '&' is Qt's mnemonic marker; the platform shows it as it is.
    return QString::fromStdString(title).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

// Qt enables a shortcut only while its action is enabled, and skips the menu's about-to-show
// for shortcuts: the key equivalent is taken here, validated and performed by the item.
class NSMenuItem::ItemAction : public QAction {
public:
    explicit ItemAction(NSMenuItem& item) : m_item(item)
    {
        QObject::connect(this, &QAction::triggered, this, [this] { m_item.performAction(); });
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::Shortcut) {
            if (!m_item.performAction() && NSApp())
                NSApp()->beep();
            return true;
        }
        return QAction::event(event);
    }

private:
    NSMenuItem& m_item;
};

NSMenuItem::NSMenuItem(std::string title, std::string action, std::string keyEquivalent)
    : m_title(std::move(title)), m_action(std::move(action)), m_qAction(std::make_unique<ItemAction>(*this))
{
    m_qAction->setText(menuText(m_title));
    setKeyEquivalent(keyEquivalent);
}

NSMenuItem::NSMenuItem(SeparatorTag) : m_separator(true), m_qAction(std::make_unique<ItemAction>(*this))
{
    m_qAction->setSeparator(true);
    m_enabled = false;
    syncEnabled();
}

NSMenuItem::~NSMenuItem() = default;

std::shared_ptr<NSMenuItem> NSMenuItem::separatorItem()
{
    return std::shared_ptr<NSMenuItem>(new NSMenuItem(SeparatorTag{}));
}

QAction* NSMenuItem::qAction() const
{
    return m_qAction.get();
}

void NSMenuItem::setTitle(const std::string& title)
{
    m_title = title;
    m_qAction->setText(menuText(title));
}

void NSMenuItem::setKeyEquivalent(const std::string& keyEquivalent)
{
    m_keyEquivalent = keyEquivalent;
    syncShortcut();
}

void NSMenuItem::setKeyEquivalentModifierMask(NSEventModifierFlags mask)
{
    m_keyMask = mask;
    syncShortcut();
}

void NSMenuItem::syncShortcut()
{
    const char32_t c = firstCodePoint(m_keyEquivalent);
    const int key = c ? qtKeyForCharacter(c) : 0;
    if (!key) {
        m_qAction->setShortcut(QKeySequence());
        return;
    }
    Qt::KeyboardModifiers modifiers;
    if (m_keyMask.contains(NSEventModifierFlagCommand))
        modifiers |= Qt::ControlModifier;
    if (m_keyMask.contains(NSEventModifierFlagControl))
        modifiers |= Qt::MetaModifier;
    if (m_keyMask.contains(NSEventModifierFlagOption))
        modifiers |= Qt::AltModifier;
    // An upper-case letter means Shift, as on the platform.
    const QString character = QString::fromUcs4(&c, 1);
    if (m_keyMask.contains(NSEventModifierFlagShift) || (character != character.toLower()))
        modifiers |= Qt::ShiftModifier;
    m_qAction->setShortcut(QKeySequence(QKeyCombination(modifiers, Qt::Key(key))));
}

void NSMenuItem::setEnabled(bool enabled)
{
    m_enabled = enabled;
    syncEnabled();
}

void NSMenuItem::syncEnabled()
{
    // Between showings an autoenabled item keeps its Qt action enabled, so that its key
    // equivalent comes to performAction and is validated there.
    const bool deferred = m_menu && m_menu->autoenablesItems() && !m_menu->m_showing && !m_separator;
    m_qAction->setEnabled(m_enabled || deferred);
}

void NSMenuItem::setHidden(bool hidden)
{
    m_hidden = hidden;
    m_qAction->setVisible(!hidden);
}

void NSMenuItem::setState(NSControlStateValue state)
{
    m_state = state;
    syncState();
}

void NSMenuItem::syncState()
{
    // Qt has no mixed check mark: a mixed item shows no mark but stays checkable, so that its
    // row keeps the room of one.
    m_qAction->setCheckable(m_state != NSControlStateValueOff);
    m_qAction->setChecked(m_state == NSControlStateValueOn);
}

void NSMenuItem::setToolTip(const std::string& toolTip)
{
    m_toolTip = toolTip;
    m_qAction->setToolTip(QString::fromStdString(toolTip));
}

void NSMenuItem::setSubmenu(std::shared_ptr<NSMenu> submenu)
{
    if (m_submenu)
        m_submenu->m_supermenuItem = nullptr;
    m_submenu = std::move(submenu);
    if (m_submenu) {
        m_submenu->m_supermenuItem = this;
        m_qAction->setMenu(m_submenu->qMenu());
    } else {
        m_qAction->setMenu(static_cast<QMenu*>(nullptr));
    }
}

bool NSMenuItem::performAction()
{
    if (m_separator || m_action.empty())
        return false;
    if (m_menu && m_menu->autoenablesItems()) {
        if (!m_menu->validate(*this))
            return false;
    } else if (!m_enabled) {
        return false;
    }
    // Checked Qt actions toggle themselves when triggered; the state is the program's to set.
    syncState();
    NSApplication* application = NSApp();
    return application && application->sendAction(m_action, target(), this);
}
