// The fake picture: writes the scripted bytes where the capture asks for them.
#include <fstream>

#include "fake_screen.hpp"
#include "platform/contracts/grab.hpp"

namespace fake {

Screen& screen() {
    static Screen s;
    return s;
}

void reset_screen() {
    auto& s = screen();
    std::lock_guard l(s.lock);
    s.input = {};
    s.overlay.clear();
    s.grab = {};
}

}  // namespace fake

bool grab::primary_jpeg(const std::string& path) {
    auto& s = fake::screen();
    std::function<void(const std::string&)> during;
    fake::Grab g;
    {
        std::lock_guard l(s.lock);
        s.grab.paths.push_back(path);
        during = s.grab.during;
        g = s.grab;
    }
    if (during) during(path);
    if (g.write) std::ofstream(path, std::ios::binary) << g.bytes;
    return g.succeed;
}
