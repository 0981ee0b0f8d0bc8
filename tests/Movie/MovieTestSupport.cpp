/*
 * Makes movies from fixtures, paths or a location where nothing exists, and counts notifications
 * for one movie; the fixture and missing-file helpers both go through the path overload.
 */
#include "tests/Movie/MovieTestSupport.h"

#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"

namespace MovieTest {

MovieRef makeMovie(OrbelTest::FixtureMovie fixture)
{
    return makeMovie(OrbelTest::fixturePath(fixture));
}

MovieRef makeMovie(const std::filesystem::path& path)
{
    return Movie::movieWithFileURL(NSURL::fileURLWithPath(path.string()));
}

MovieRef missingMovie()
{
    return makeMovie(std::filesystem::temp_directory_path() / "no such folder" / "Holiday.mov");
}

NotificationCounter::NotificationCounter(const std::string& name, Movie& movie) : m_movie(movie)
{
    NC->addObserver(
        this,
        [this](const NSNotification&) {
            ++count;
            editionAtLastPost = m_movie.imageEdition();
        },
        name, &movie);
}

NotificationCounter::~NotificationCounter()
{
    // The handler captures this, so it has to be unregistered before the counter is gone.
    NC->removeObserver(this);
}

} // namespace MovieTest
