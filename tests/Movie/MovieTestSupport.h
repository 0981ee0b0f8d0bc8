#pragma once

#include "OrbelMovieKit/Core/Sources/Movie/Movie.h"
#include "tests/Support/Fixtures.h"

#include <filesystem>
#include <memory>
#include <string>

// Movies on the fixture files, and a counter of one notification.
namespace MovieTest {

MovieRef makeMovie(OrbelTest::FixtureMovie fixture);
MovieRef makeMovie(const std::filesystem::path& path);
// A movie whose file does not exist.
MovieRef missingMovie();

// Counts the posts of one notification name with a given object, reading the movie's edition
// at each post (to see that the value was stored before the post).
class NotificationCounter : public NSObject {
public:
    NotificationCounter(const std::string& name, Movie& movie);
    ~NotificationCounter() override;
    int count = 0;
    MovieEdition editionAtLastPost;

private:
    Movie& m_movie;
};

} // namespace MovieTest
