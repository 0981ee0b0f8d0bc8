/*
 * Builds a panel of four buttons and turns each press into a change of the current movie's image
 * edition. A press travels by action name to one of the four handlers, which passes the matching
 * MovieEdition method to edit(), and that applies it through the movie.
 */
#include "OrbelMovieKit/Core/Sources/Views/EditionPopoverController.h"

#include "OrbelMovieKit/Core/Sources/Kit/OrbKit.h"
#include "OrbelMovieKit/Core/Sources/Views/MovieViewController.h"
#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSNib.h"
#include "ui_EditionPopoverView.h"

EditionPopoverController* EditionPopoverController::sharedController()
{
    // Kept for the whole run and never destroyed: its popover may be on screen at exit.
    static EditionPopoverController* const shared = new EditionPopoverController();
    return shared;
}

EditionPopoverController::EditionPopoverController()
{
    // These names must match the strings given to the buttons in loadView, since a press finds its
    // handler by name.
    registerAction("rotateLeft:", &EditionPopoverController::rotateLeft);
    registerAction("rotateRight:", &EditionPopoverController::rotateRight);
    registerAction("flipHorizontally:", &EditionPopoverController::flipHorizontally);
    registerAction("flipVertically:", &EditionPopoverController::flipVertically);
}

void EditionPopoverController::loadView()
{
    auto* root = new NSView(CGRectMake(0, 0, 168, 44));
    // The form holds just pointers to the widgets; setupUi makes them children of root, so they
    // outlive this local.
    Ui::EditionPopoverView form;
    form.setupUi(root);
    const auto connect = [this](NSButton* button, const char* action, const char* toolTip) {
        button->setTarget(static_cast<NSResponder*>(this));
        button->setAction(action);
        button->setToolTip(toolTip);
    };
    connect(form.rotateLeftButton, "rotateLeft:", "Rotate left");
    connect(form.rotateRightButton, "rotateRight:", "Rotate right");
    connect(form.flipHorizontallyButton, "flipHorizontally:", "Flip horizontally");
    connect(form.flipVerticallyButton, "flipVertically:", "Flip vertically");
    MovieViewController::setButtonImage(form.rotateLeftButton, OrbKit::rotateLeftTemplate());
    MovieViewController::setButtonImage(form.rotateRightButton, OrbKit::rotateRightTemplate());
    form.flipHorizontallyButton->setTitle("\u21C6");
    form.flipVerticallyButton->setTitle("\u21C5");
    setView(root);
    NSNib::awaken(root, {this});
}

// Applies one in-place change to the edition the movie hands to the callback. The movie is held
// weakly, so a press after it has gone does nothing; the locked reference keeps it alive during
// the change.
void EditionPopoverController::edit(void (MovieEdition::*change)())
{
    if (const MovieRef movie = m_movie.lock())
        movie->changeImageEdition([change](MovieEdition& edition) { (edition.*change)(); });
}

void EditionPopoverController::rotateLeft(NSObject*)
{
    edit(&MovieEdition::rotateLeftInPlace);
}
void EditionPopoverController::rotateRight(NSObject*)
{
    edit(&MovieEdition::rotateRightInPlace);
}
void EditionPopoverController::flipHorizontally(NSObject*)
{
    edit(&MovieEdition::flipHorizontallyInPlace);
}
void EditionPopoverController::flipVertically(NSObject*)
{
    edit(&MovieEdition::flipVerticallyInPlace);
}
