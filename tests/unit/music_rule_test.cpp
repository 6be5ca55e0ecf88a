// Whether the mascot may dance: only a media player's own "Playing" counts, and only media
// players are asked.
#include <gtest/gtest.h>

#include <map>

#include "lib/window/music.hpp"

// Checks music::any_playing, which takes a list of bus names and a callback that fetches one
// name's status. It keeps to names with the media player prefix, asks them in turn and answers
// true at the first exact "Playing". The callbacks here serve canned statuses and record each name
// asked, so both the result and the questions are tested.
TEST(MusicRule, SomePlayerReportsPlaying) {
    using Names = std::vector<std::string>;
    using Statuses = std::map<std::string, std::optional<std::string>>;
    struct Case {
        const char* what;
        Names names;
        Statuses statuses;
        bool playing;
    } cases[] = {
        {"one playing", {"org.mpris.MediaPlayer2.vlc"}, {{"org.mpris.MediaPlayer2.vlc", "Playing"}}, true},
        {"paused and stopped", {"org.mpris.MediaPlayer2.a", "org.mpris.MediaPlayer2.b"},
         {{"org.mpris.MediaPlayer2.a", "Paused"}, {"org.mpris.MediaPlayer2.b", "Stopped"}}, false},
        {"the second plays", {"org.mpris.MediaPlayer2.a", "org.mpris.MediaPlayer2.b"},
         {{"org.mpris.MediaPlayer2.a", "Paused"}, {"org.mpris.MediaPlayer2.b", "Playing"}}, true},
        {"no answer or not a string", {"org.mpris.MediaPlayer2.a"}, {{"org.mpris.MediaPlayer2.a", std::nullopt}}, false},
        {"case matters", {"org.mpris.MediaPlayer2.a"}, {{"org.mpris.MediaPlayer2.a", "playing"}}, false},
        {"not a media player", {"org.example.Playing", ":1.7"}, {{"org.example.Playing", "Playing"}, {":1.7", "Playing"}},
         false},
        {"the prefix alone is a name too", {"org.mpris.MediaPlayer2."}, {{"org.mpris.MediaPlayer2.", "Playing"}}, true},
        {"no names", {}, {}, false},
    };
    for (const auto& c : cases) {
        Names asked;
        bool playing = music::any_playing(c.names, [&](const std::string& name) -> std::optional<std::string> {
            asked.push_back(name);
            auto it = c.statuses.find(name);
            // A name without an entry and an entry holding nullopt look the same to the rule: no
            // usable answer, hence not playing.
            return it == c.statuses.end() ? std::nullopt : it->second;
        });
        EXPECT_EQ(playing, c.playing) << c.what;
        // The result alone would not show a needless question to another program. In the "not a
        // media player" row the list must stay empty, even though both names would have said
        // "Playing".
        for (const auto& name : asked) EXPECT_TRUE(name.starts_with("org.mpris.MediaPlayer2.")) << c.what << ": " << name;
    }
}

TEST(MusicRule, StopsAskingAtTheFirstPlayer) {
    std::vector<std::string> asked;
    // The result is ignored on purpose: b would also say "Playing", so only the recorded names
    // reveal whether it was asked.
    music::any_playing({"org.mpris.MediaPlayer2.a", "org.mpris.MediaPlayer2.b"}, [&](const std::string& name) {
        asked.push_back(name);
        return std::optional<std::string>("Playing");
    });
    EXPECT_EQ(asked, std::vector<std::string>{"org.mpris.MediaPlayer2.a"});
}
