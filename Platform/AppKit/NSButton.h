#pragma once

#include "Platform/AppKit/NSButtonCell.h"
#include "Platform/AppKit/NSControl.h"
#include "Platform/AppKit/NSControlStateValue.h"
#include "Platform/CoreGraphics/CGImage.h"

#include <memory>

class QAbstractButton;

enum class NSButtonType : NSUInteger {
    MomentaryLight = 0,
    PushOnPushOff = 1,
    Toggle = 2,
    Switch = 3,
    Radio = 4,
    MomentaryChange = 5,
    OnOff = 6,
    MomentaryPushIn = 7,
};

enum class NSCellImagePosition : NSUInteger {
    NoImage = 0,
    ImageOnly = 1,
    ImageLeft = 2,
    ImageRight = 3,
    ImageBelow = 4,
    ImageAbove = 5,
    ImageOverlaps = 6,
};

// A button drawn by a Qt button (a push button, a check box for switches, a radio button),
// with the platform's behaviour: a click is a press and a release inside; the types that keep
// a state step it at each click (on, off and, when allowed, mixed) before the action is sent.
// The image shows; in the on state the alternate image (and title) when there is one. With
// sendActionOn(NSEventMaskLeftMouseDown) the click acts at the press.
class NSButton : public NSControl {
public:
    explicit NSButton(QWidget* parent = nullptr);
    explicit NSButton(CGRect frame);
    ~NSButton() override;

    std::string className() const override { return "NSButton"; }

    NSButtonCell* cell() const { return m_cell.get(); }

    void setButtonType(NSButtonType type);
    NSButtonType buttonType() const { return m_type; }

    const std::string& title() const { return m_title; }
    void setTitle(const std::string& title);
    const std::string& alternateTitle() const { return m_alternateTitle; }
    void setAlternateTitle(const std::string& title);
    const CGImageRef& image() const { return m_image; }
    void setImage(CGImageRef image);
    const CGImageRef& alternateImage() const { return m_alternateImage; }
    void setAlternateImage(CGImageRef image);
    NSCellImagePosition imagePosition() const { return m_imagePosition; }
    void setImagePosition(NSCellImagePosition position);
    bool isBordered() const { return m_bordered; }
    void setBordered(bool bordered);

    NSControlStateValue state() const { return m_state; }
    // A mixed state is kept only when allowsMixedState; otherwise it reads as on.
    void setState(NSControlStateValue state);
    bool allowsMixedState() const { return m_allowsMixedState; }
    void setAllowsMixedState(bool allows) { m_allowsMixedState = allows; }
    // The state a click leads to: on, off, then mixed when allowed, then on again.
    NSControlStateValue nextState() const;
    void setNextState();

    // A click from code: steps the state and sends the action.
    void performClick(NSObject* sender = nullptr);

    void mouseDown(const NSEvent& event) override;
    void mouseUp(const NSEvent& event) override;

    QAbstractButton* qButton() const { return m_button; }

protected:
    void objectValueDidChange() override;
    void enabledDidChange() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setUp();
    void makeQtButton();
    void showState();
    bool keepsState() const;

    std::shared_ptr<NSButtonCell> m_cell;
    NSButtonType m_type = NSButtonType::MomentaryPushIn;
    std::string m_title = "Button";
    // The placeholder title of a new button gives way to an image: an image button made without a
    // title shows none.
    bool m_titleIsPlaceholder = true;
    std::string m_alternateTitle;
    CGImageRef m_image;
    CGImageRef m_alternateImage;
    NSCellImagePosition m_imagePosition = NSCellImagePosition::NoImage;
    bool m_bordered = true;
    NSControlStateValue m_state = NSControlStateValueOff;
    bool m_allowsMixedState = false;
    bool m_pressed = false;
    QAbstractButton* m_button = nullptr;
};
