#pragma once

#include "Platform/AppKit/NSImage.h"
#include "Platform/Foundation/NSBundle.h"

// The movie library's own bundle: its localized texts (task states, task names), its interface
// files and the template images of the transport bar come from here, whatever the application's
// bundle holds.
//
// Each image is loaded on its first read, once (also when threads race for it), and kept for
// the whole run: every read answers the same image. An image the bundle does not hold stops the
// program at its first read ("Image named <name> was not found"); one that is never read is
// never looked for.
#define ORBKIT_TEMPLATE_IMAGES(X)                                                                                      \
    X(playTemplate, "PlayTemplate")                                                                                    \
    X(pauseTemplate, "PauseTemplate")                                                                                  \
    X(backwardTemplate, "BackwardTemplate")                                                                            \
    X(forwardTemplate, "ForwardTemplate")                                                                              \
    X(nextFrameTemplate, "NextFrameTemplate")                                                                          \
    X(previousFrameTemplate, "PreviousFrameTemplate")                                                                  \
    X(turtleTemplate, "TurtleTemplate")                                                                                \
    X(rabbitTemplate, "RabbitTemplate")                                                                                \
    X(volume0Template, "Volume0Template")                                                                              \
    X(volume1Template, "Volume1Template")                                                                              \
    X(volume2Template, "Volume2Template")                                                                              \
    X(volume3Template, "Volume3Template")                                                                              \
    X(rotateLeftTemplate, "RotateLeftTemplate")                                                                        \
    X(rotateRightTemplate, "RotateRightTemplate")                                                                      \
    X(fileTemplate, "FileTemplate")                                                                                    \
    X(settingsTemplate, "SettingsTemplate")

class OrbKit {
public:
    static const NSBundle& bundle();

#define ORBKIT_DECLARE_IMAGE(member, name) static const NSImageRef& member();
    ORBKIT_TEMPLATE_IMAGES(ORBKIT_DECLARE_IMAGE)
#undef ORBKIT_DECLARE_IMAGE

private:
    static NSImageRef nsImageNamed(const std::string& name);
};
