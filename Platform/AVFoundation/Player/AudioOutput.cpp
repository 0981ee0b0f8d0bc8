/*
 * Chooses where the sound goes: to the output of an installed factory if there is one, otherwise
 * to Qt, which is prepared ahead only when no factory is set.
 */
#include "Platform/AVFoundation/Player/AudioOutput.h"

#include <mutex>

namespace PlayerEngine {

namespace {

std::mutex& factoryMutex()
{
    static std::mutex mutex;
    return mutex;
}

AudioOutput::Factory& installedFactory()
{
    static AudioOutput::Factory factory;
    return factory;
}

} // namespace

std::unique_ptr<AudioOutput> AudioOutput::makeDefault()
{
    // Copied under the lock but called outside it, so a factory may call setFactoryForTesting()
    // without deadlock.
    Factory factory;
    {
        std::lock_guard lock(factoryMutex());
        factory = installedFactory();
    }
    if (factory)
        return factory();
    return makeQtAudioOutput();
}

void AudioOutput::prepareDefault()
{
    {
        std::lock_guard lock(factoryMutex());
        if (installedFactory())
            return;
    }
    prepareQtAudioOutput();
}

void AudioOutput::setFactoryForTesting(Factory factory)
{
    std::lock_guard lock(factoryMutex());
    installedFactory() = std::move(factory);
}

} // namespace PlayerEngine
