// The Telegram settings file: whatever it holds, the local chat gets the settings or one of
// the short codes.
#include <cstdint>
#include <fstream>
#include <string>

#include "cloud/telegram.hpp"
#include "support.hpp"

// Overwrites the settings file in a throwaway home with each input, asks cloud::telegram_config
// for it as the main window, and traps unless the answer is settings with the expected member
// types or a known code. The initializer must set this path before the first input.
static std::string file;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    file = fuzz::private_home() + "/" + cloud::telegram_file;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    auto a = cloud::telegram_config({"main", "irta://localhost/client/app.html"}, commands::json::object());
    if (a.ok) {
        if (!a.value.is_object() || !a.value["apiId"].is_number_unsigned() || !a.value["apiHash"].is_string())
            __builtin_trap();
    } else {
        static const std::string codes[] = {"Missing", "Invalid", "ID", "Hash"};
        bool known = false;
        for (const auto& c : codes) known = known || a.error == c;
        if (!known) __builtin_trap();
    }
    return 0;
}
