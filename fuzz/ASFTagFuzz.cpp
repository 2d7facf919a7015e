// Reads ASF attributes from arbitrary bytes taken as a header object, writes
// them back and reads what was written: a header we write must read back
// without damage and with every attribute, name for name and value for value.
// The same after the edits a tag writer makes (remove by name, add a text and a
// picture).

#include "tags/TagRecords.h"
#include "tags/asf/ASFHeader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace zelvic;

namespace {

// Name -> (type, value) in order; a boolean by its truth, as its stored size
// differs between the objects.
std::map<std::string, std::vector<std::pair<uint16_t, std::string>>>
Content(const std::vector<TASFAttribute>& attributes) {
    std::map<std::string, std::vector<std::pair<uint16_t, std::string>>> out;
    for (const TASFAttribute& a : attributes)
        out[a.Name()].emplace_back(a.DataType(), a.DataType() == adtBool
                                                     ? std::string(a.BoolValue() ? "1" : "0")
                                                     : a.Value());
    return out;
}

void ReadViews(const TASFHeader& h) {
    size_t sink = 0;
    for (const TASFAttribute& a : h.Attributes()) {
        sink += a.StringValue().size() + a.DWordValue() + a.QWordValue() + a.BoolValue();
        if (auto p = a.Picture()) sink += p->Data.size() + p->Render().size();
        if (auto t = a.UserText()) sink += t->Text.size() + t->Render().size();
    }
    volatile size_t keep = sink;
    (void)keep;
}

// Renders, reads back and compares; false when the header cannot be written.
bool RoundTrip(const TASFHeader& h) {
    std::string written;
    try {
        written = h.Render(1000);
    } catch (const EQFDAudioFile&) {
        // Damage, or more than the format holds: never written.
        return false;
    }
    TASFHeader again;
    if (!again.Parse(written) || !again.Damage().empty() || again.Size() != written.size())
        std::abort();
    if (Content(again.Attributes()) != Content(h.Attributes())) std::abort();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TASFHeader h;
    if (!h.Parse(std::string(reinterpret_cast<const char*>(data), size))) return 0;
    ReadViews(h);
    if (!RoundTrip(h)) return 0;

    auto& list = h.Attributes();
    if (!list.empty()) {
        const std::string name = list[size % list.size()].Name();
        std::erase_if(list, [&](const TASFAttribute& a) { return a.Name() == name; });
    }
    list.push_back(TASFAttribute("WM/Genre", adtString, "Jazz \xE2\x99\xAB"));
    list.push_back(TASFAttribute("Title", adtString, "new title"));
    list.push_back(TASFAttribute::FromPicture({"image/png", 3, "cover", std::string(70000, 'p')}));
    RoundTrip(h);
    return 0;
}
