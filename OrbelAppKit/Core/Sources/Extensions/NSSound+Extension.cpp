/*
 * Generates the bodies of the named sound getters from the list in the header, so that a row added
 * there gets its declaration and its definition together.
 */
#include "OrbelAppKit/Core/Sources/Extensions/NSSound+Extension.h"

#define ORBEL_DEFINE_NAMED_SOUND(property, name)                                                                       \
    std::shared_ptr<NSSound> NSSounds::property()                                                                      \
    {                                                                                                                  \
        return NSSound::soundNamed(name);                                                                              \
    }
ORBEL_NAMED_SOUNDS(ORBEL_DEFINE_NAMED_SOUND)
#undef ORBEL_DEFINE_NAMED_SOUND
