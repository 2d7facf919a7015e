// Language files are outside input: any bytes must load or be refused cleanly.
#include "app/TranslationEngine.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zelvic::TRTTranslationManager manager;
    const bool loaded =
        manager.LoadFromText(std::string_view(reinterpret_cast<const char*>(data), size),
                             "fuzz.xml", [](const std::string&) {});
    if (loaded) {
        for (const auto& category : manager.Strings().Items())
            (void)category.FindIndex(1);
        (void)manager.Forms().Find("QRTMainForm");
    }
    return 0;
}
