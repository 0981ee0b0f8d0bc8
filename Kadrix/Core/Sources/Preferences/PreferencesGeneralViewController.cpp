/*
 * Builds a preferences page and ties its four controls to the user defaults in both directions.
 * Loading creates the widgets, fills the menus, connects the actions and last of all shows the
 * stored values. From then on each control's action writes its own setting at once, with no
 * separate saving step. The menus store the tag of the chosen item, not its title or row, so
 * translated titles can change without touching stored settings.
 */
#include "Kadrix/Core/Sources/Preferences/PreferencesGeneralViewController.h"

#include "Kadrix/Core/Sources/Document/ApplicationConstants.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSImage+Extension.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSTextField+Extension.h"
#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "OrbelFoundation/Core/Sources/Application/NSUserDefaults+Proxy.h"
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSNib.h"
#include "Platform/AppKit/NSPopUpButton.h"
#include "Platform/AppKit/NSTextField.h"
#include "ui_PreferencesGeneral.h"

#include <algorithm>
#include <iterator>

namespace {

// A gray of 0 means "leave the colour as it is", so this cannot be used to ask for black.
void styleLabel(NSTextField& label, const std::string& text, NSTextAlignment alignment, CGFloat gray = 0)
{
    makeLabel(label);
    label.setAlignment(alignment);
    if (gray > 0)
        label.setTextColor(NSColor::colorWithWhite(gray, 1));
    label.setStringValue(text);
}

void setUpSwitch(NSButton& button, const std::string& title)
{
    button.setButtonType(NSButtonType::Switch);
    button.setTitle(title);
}

} // namespace

PreferencesGeneralViewController::PreferencesGeneralViewController()
    : m_identifier(GeneralPreferencesIdentifier), m_title(local(MB, "PreferencesGeneralVC.Title")),
      m_toolTip(local(MB, "PreferencesGeneralVC.ToolTip")), m_icon(NSImages::preferencesGeneralImage())
{
    // These names must match the strings given to the controls in loadView letter for letter,
    // since the text is all that links a control to its method.
    registerAction("flashAnimationChanged:", &PreferencesGeneralViewController::flashAnimationChanged);
    registerAction("flashSoundChanged:", &PreferencesGeneralViewController::flashSoundChanged);
    registerAction("imageFormatChanged:", &PreferencesGeneralViewController::imageFormatChanged);
    registerAction("batchAlertChanged:", &PreferencesGeneralViewController::batchAlertChanged);
}

void PreferencesGeneralViewController::loadView()
{
    auto* view = new NSView(CGRectMake(0, 0, 460, 196));
    Ui::PreferencesGeneral form;
    form.setupUi(view);
    // The form is a local that goes away on return; the widgets it made belong to the view, so the
    // pointers kept here last as long as the view does.
    m_flashAnimation = form.flashAnimationButton;
    m_flashSound = form.flashSoundButton;
    m_imageFormat = form.imageFormatPopUp;
    m_batchAlert = form.batchAlertPopUp;

    styleLabel(*form.grabbingLabel, local(MB, "PreferencesGeneralVC.GrabbingLabel"), NSTextAlignment::Right);
    styleLabel(*form.formatLabel, local(MB, "PreferencesGeneralVC.FormatLabel"), NSTextAlignment::Right);
    styleLabel(*form.formatNote, local(MB, "PreferencesGeneralVC.FormatNote"), NSTextAlignment::Left, 0.45);
    // The note's font is derived from the one it has at this point, two points smaller: 13 becomes
    // 11.
    form.formatNote->setFont([&] {
        QFont font = form.formatNote->font();
        font.setPointSizeF(font.pointSizeF() - 2);
        return font;
    }());
    styleLabel(*form.batchLabel, local(MB, "PreferencesGeneralVC.BatchLabel"), NSTextAlignment::Right);
    setUpSwitch(*m_flashAnimation, local(MB, "PreferencesGeneralVC.FlashAnimation"));
    setUpSwitch(*m_flashSound, local(MB, "PreferencesGeneralVC.FlashSound"));

    // Tags are the ImageFormat raw values.
    m_imageFormat->addItemsWithTitles({"PNG", "JPEG", "TIFF"});
    // The tag is the row, so the order of the titles above fixes what is stored: PNG 0, JPEG 1,
    // TIFF 2. Reordering them would change the meaning of settings already saved.
    for (NSInteger index = 0; index < m_imageFormat->numberOfItems(); ++index)
        m_imageFormat->itemAtIndex(index)->setTag(index);
    m_batchAlert->addItemsWithTitles({local(MB, "PreferencesGeneralVC.BatchAlert.Notification"),
                                      local(MB, "PreferencesGeneralVC.BatchAlert.Attention"),
                                      local(MB, "PreferencesGeneralVC.BatchAlert.Nothing")});
    // Here tag and row differ: the rows carry 1, 2 and 0. The titles above and batchAlertChoices
    // must keep the same order and length, as the loop indexes the table by row.
    for (NSInteger index = 0; index < m_batchAlert->numberOfItems(); ++index)
        m_batchAlert->itemAtIndex(index)->setTag(batchAlertChoices[index]);

    const std::pair<NSControl*, const char*> actions[] = {
        {m_flashAnimation, "flashAnimationChanged:"},
        {m_flashSound, "flashSoundChanged:"},
        {m_imageFormat, "imageFormatChanged:"},
        {m_batchAlert, "batchAlertChanged:"},
    };
    for (const auto& [control, action] : actions) {
        control->setTarget(this);
        control->setAction(action);
    }
    setView(view);
    NSNib::awaken(view, {this});
    // Comes last because it selects menu items by tag, which works only once the items exist and
    // are tagged.
    showSettings();
}

// Reads the defaults without writing any back, so a stored value that no item matches stays stored
// until the user picks another. Needs the outlets that loadView sets.
void PreferencesGeneralViewController::showSettings()
{
    // Absent flash settings count as on, as the document reads them.
    m_flashAnimation->setState(Defaults[EnableFlashAnimation].boolValue().value_or(true) ? NSControlStateValueOn
                                                                                         : NSControlStateValueOff);
    m_flashSound->setState(Defaults[EnableFlashSound].boolValue().value_or(true) ? NSControlStateValueOn
                                                                                 : NSControlStateValueOff);
    // A missing setting reads as 0; a stored number without an item, such as 7, fails the first
    // selection and also ends at 0, the PNG item.
    if (!m_imageFormat->selectItemWithTag(Defaults[PreferredImageFormat].intValue().value_or(0)))
        m_imageFormat->selectItemWithTag(0);
    // Any value other than a notification or an attention request means nothing.
    const NSInteger alert = Defaults[BatchAlertUserType].intValue().value_or(0);
    // A stored 2 selects the second row; a stored 5 becomes 0, which is the third row.
    m_batchAlert->selectItemWithTag(alert == 1 || alert == 2 ? alert : 0);
}

void PreferencesGeneralViewController::flashAnimationChanged(NSObject*)
{
    Defaults[EnableFlashAnimation] = m_flashAnimation->state() == NSControlStateValueOn;
}

void PreferencesGeneralViewController::flashSoundChanged(NSObject*)
{
    Defaults[EnableFlashSound] = m_flashSound->state() == NSControlStateValueOn;
}

void PreferencesGeneralViewController::imageFormatChanged(NSObject*)
{
    // With nothing selected the stored format is left alone.
    if (NSMenuItem* item = m_imageFormat->selectedItem())
        Defaults[PreferredImageFormat] = item->tag();
}

void PreferencesGeneralViewController::batchAlertChanged(NSObject*)
{
    // Stores the tag, not the row: choosing the third row saves 0, the value showSettings maps
    // back to that row.
    if (NSMenuItem* item = m_batchAlert->selectedItem())
        Defaults[BatchAlertUserType] = item->tag();
}
