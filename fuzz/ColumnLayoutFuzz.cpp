// Reads arbitrary bytes as the column file of the main list: what reads must be a
// layout the header can take (every column once, each position once, widths in
// range, one column visible), and writing it and reading it again must give it back.

#include "app/ColumnLayout.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace zelvic;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (std::size_t columns : {1u, 3u, 8u}) {
        const auto layout = ParseColumnLayout(text, columns);
        if (!layout) continue;
        if (layout->Columns.size() != columns) std::abort();
        std::vector<bool> placed(columns, false);
        bool visible = false;
        for (const auto& c : layout->Columns) {
            if (c.Position < 0 || static_cast<std::size_t>(c.Position) >= columns) std::abort();
            if (placed[static_cast<std::size_t>(c.Position)]) std::abort();
            placed[static_cast<std::size_t>(c.Position)] = true;
            if (c.Width < 0 || c.Width > kMaxColumnWidth) std::abort();
            visible = visible || c.Visible;
        }
        if (!visible) std::abort();
        const auto again = ParseColumnLayout(RenderColumnLayout(*layout), columns);
        if (!again || !(*again == *layout)) std::abort();
    }
    return 0;
}
