#pragma once

#include "OrbelMovieKit/Core/Sources/Movie/Movie.h"
#include "Platform/AppKit/NSView.h"

#include <memory>

class AVPlayerLayer;
struct NSNotification;

// The picture of a movie: a black, layer-backed view hosting one player layer on the movie's
// platform player, turned and mirrored so that the picture shows in the movie's natural
// orientation as changed by the user's image edition, and turned again whenever the movie
// announces a new edition. A double click plays or pauses; the left and right arrows step a
// frame back or forward, space plays or pauses.
//
// Interface files make it by class name (a promoted widget): the document's player area and
// the batch window. Main thread only.
class MovieView : public NSView {
public:
    // From an interface file: awakeFromNib runs the set-up.
    explicit MovieView(QWidget* parent = nullptr);
    // From code: the set-up runs at once.
    explicit MovieView(CGRect frame);
    ~MovieView() override;

    std::string className() const override { return "MovieView"; }

    MovieRef movie() const { return m_movie; }
    // The same movie again, or none after none, changes nothing.
    void setMovie(MovieRef movie);

    // Where the picture lies in the view: the bounds without a player layer.
    CGRect videoRect() const;

    // Turns and places the player layer for the movie's orientation, its edition and the view's
    // size. Also the handler of the movie's edition notification.
    void updateLayersGeometry();

    void awakeFromNib() override;
    bool acceptsFirstResponder() override { return true; }
    void mouseDown(const NSEvent& event) override;
    void mouseUp(const NSEvent& event) override;
    void keyDown(const NSEvent& event) override;
    // A press on the picture never drags the window.
    bool mouseDownCanMoveWindow() const { return false; }

    // For tests and the flash over the picture: the layer that shows the picture, null without
    // a movie.
    const std::shared_ptr<AVPlayerLayer>& playerLayer() const { return m_playerLayer; }

private:
    void movieViewSetup();
    void updatePlayerLayer();
    void editionDidChange(const NSNotification& notification);
    void frameDidChange(const NSNotification& notification);

    MovieRef m_movie;
    std::shared_ptr<AVPlayerLayer> m_playerLayer;
    bool m_setUp = false;
};
