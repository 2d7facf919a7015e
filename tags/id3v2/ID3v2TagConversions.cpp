// The conversions a tag goes through when it is loaded: forms of older
// versions and other taggers become the model's own frames.
#include "tags/ClassHelper.h"
#include "tags/TextCodec.h"
#include "tags/id3v2/ID3v2Tag.h"
#include "tags/id3v2/frames/ID3v2CommentField.h"
#include "tags/id3v2/frames/ID3v2POPMField.h"
#include "tags/id3v2/frames/ID3v2TXXXWXXXField.h"
#include "tags/id3v2/frames/ID3v2TextField.h"
#include "tags/id3v2/frames/ID3v2UndefinedField.h"

#include <algorithm>
#include <vector>

namespace zelvic {

void TQFDAudioFileID3v2TagClass::MergeRepeatedTextFrames() {
    // Taggers that know no separator write one frame per value; every other
    // reader takes them all as the values of the first. Sorted by key, so a
    // tag of many frames costs no more than its size.
    std::vector<std::pair<std::string_view, size_t>> texts;
    for (size_t i = 0; i < FTagList.size(); ++i)
        if (dynamic_cast<const TQFDID3v2TextField*>(FTagList[i].get()))
            texts.emplace_back(FTagList[i]->Key(), i);
    std::stable_sort(texts.begin(), texts.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<bool> merged(FTagList.size(), false);
    for (size_t run = 0; run < texts.size();) {
        auto* first = static_cast<TQFDID3v2TextField*>(FTagList[texts[run].second].get());
        size_t next = run + 1;
        for (; next < texts.size() && texts[next].first == texts[run].first; ++next) {
            first->AppendValuesOf(
                *static_cast<TQFDID3v2TextField*>(FTagList[texts[next].second].get()));
            merged[texts[next].second] = true;
        }
        run = next;
    }
    size_t kept = 0;
    for (size_t i = 0; i < FTagList.size(); ++i)
        if (!merged[i]) FTagList[kept++] = std::move(FTagList[i]);
    FTagList.resize(kept);
}

// The values stay the frame's own; no private list of them is added, which
// the file does not hold and other readers do not know.
void TQFDAudioFileID3v2TagClass::ConvertMultipleArtists() {
    auto* tpe1 = FindTextFrame("TPE1");
    if (!tpe1 || tpe1->Content().find('\0') == std::string::npos) return;
    std::vector<std::string> parts;
    const std::string& content = tpe1->Content();
    for (size_t start = 0;;) {
        const size_t zero = content.find('\0', start);
        parts.push_back(
            content.substr(start, zero == std::string::npos ? std::string::npos : zero - start));
        if (zero == std::string::npos) break;
        start = zero + 1;
    }
    if (!parts.empty() && text::Trim(parts.back()).empty()) parts.pop_back();
    // Joined by "," as the content; kept apart as the frame's values, from
    // which the getter answers the artist list (no frame is made up for it:
    // it would be listed, and saved, as if the file had it).
    tpe1->SetValues(std::move(parts));
    FID3v2Iterator->UpdateFieldLinks();
    HasConvertedMultipleArtists = !FID3v2Iterator->FindTXXXFrame("#Zelvic Multiple Artists");
}

void TQFDAudioFileID3v2TagClass::JoinID3v23Date() {
    auto* tdrc = FindTextFrame("TDRC");
    int year;
    if (!tdrc || tdrc->Content().size() != 4 || !text::TryStrToInt(tdrc->Content(), year)) return;
    // TDAT (DDMM) and TIME (HHMM) of version 2.3 complete the year of TYER.
    const auto frameText = [this](std::string_view key, std::string& out) {
        auto* raw = dynamic_cast<TQFDID3v2UndefinedField*>(FindFrame(key));
        if (!raw) return static_cast<TQFDID3v2UndefinedField*>(nullptr);
        TQFDID3v2TextField parsed{std::string(key), ""};
        ByteReader body(raw->Data());
        parsed.LoadFromStream(body, false);
        int v;
        if (parsed.Content().size() != 4 || !text::TryStrToInt(parsed.Content(), v)) return raw;
        out = parsed.Content();
        return raw;
    };
    std::string dat, time;
    auto* tdat = frameText("TDAT", dat);
    auto* ttime = frameText("TIME", time);
    if (dat.empty()) return;
    std::string date = tdrc->Content() + "-" + dat.substr(2, 2) + "-" + dat.substr(0, 2);
    if (!time.empty()) date += "T" + time.substr(0, 2) + ":" + time.substr(2, 2);
    auto asRead = tdrc->AsRead();
    if (asRead.empty()) asRead.emplace_back(tdrc->Key(), tdrc->Content());
    asRead.emplace_back("TDAT", dat);
    if (!time.empty()) asRead.emplace_back("TIME", time);
    tdrc->SetContent(date);
    tdrc->SetAsRead(std::move(asRead));
    RemoveFrame(tdat);
    if (ttime) RemoveFrame(ttime);
}

// The steps depend on their order: the private rating goes first, the MusicMatch preference counts
// only if there is still no popularimeter, and the bounds check comes after both.
void TQFDAudioFileID3v2TagClass::LoadTimeConversions() {
    auto& it = *FID3v2Iterator;
    it.UpdateFieldLinks();
    // A featured artist becomes part of the artist and of the artist list.
    if (auto* featured = it.FindTXXXFrame("#Zelvic Featured Artist");
        featured && !it.FindTXXXFrame("#Zelvic Multiple Artists")) {
        // Copied, because the frame is removed before the block ends.
        const std::string f = featured->Content();
        auto* tpe1 = FindTextFrame("TPE1");
        if (tpe1 && !tpe1->Content().empty()) {
            const std::string a = tpe1->Content();
            // With artist "A" and featured text "B|C", the artist becomes "A B C" and the list
            // "|A|B|C".
            tpe1->SetContent(a + " " + text::ReplaceAll(f, "|", " "));
            AppendTXXX("#Zelvic Multiple Artists", "|" + a + "|" + f);
        } else {
            // Without an artist name the featured text alone forms the list, and TPE1 is not
            // filled in.
            AppendTXXX("#Zelvic Multiple Artists", f);
        }
        RemoveFrame(featured);
        FeaturedArtistConverted = true;
    }
    // The private rating field becomes a popularimeter.
    if (auto* rating = it.FindTXXXFrame("#Zelvic Rating")) {
        int v = 0;
        const bool isNumber = text::TryStrToInt(rating->Content(), v);
        // Without a popularimeter one is created even for a text that is not a number, rated 0. An
        // existing one changes only when the text is a number.
        if (it.POPMCount() == 0) {
            FTagList.push_back(std::make_unique<TQFDID3v2POPMField>(
                "Default", static_cast<uint8_t>(isNumber ? v & 0xFF : 0)));
            // Makes POPMCount see the new frame, so that the MusicMatch step is skipped and the
            // bounds check finds it.
            it.UpdateFieldLinks();
        } else if (isNumber) {
            it.POPM(0)->SetRating(static_cast<uint8_t>(v & 0xFF));
        }
    }
    // So does a MusicMatch preference, when nothing else rated the track.
    if (it.POPMCount() == 0) {
        if (auto* pref = it.FindCOMMFrame("MusicMatch_Preference")) {
            // The digits are steps of 51, so "3" gives 153. The words share these levels except
            // "BAD TASTE", which lies below "1".
            static constexpr std::pair<const char*, uint8_t> kLevels[] = {
                {"EXCELLENT", 255}, {"VERY GOOD", 204}, {"GOOD", 153}, {"FAIR", 102},
                {"POOR", 51},       {"BAD TASTE", 25},  {"5", 255},    {"4", 204},
                {"3", 153},         {"2", 102},         {"1", 51}};
            const std::string v = text::UpperAscii(pref->Content());
            uint8_t value = 0;
            for (const auto& [name, level] : kLevels)
                if (v == name) value = level;
            // Zero means that no entry matched, and then no frame is created.
            if (value) {
                FTagList.push_back(std::make_unique<TQFDID3v2POPMField>("Default", value));
                it.UpdateFieldLinks();
            }
        }
    }
    if (auto* popm = it.POPM(0))
        popm->SetRating(static_cast<uint8_t>(TQFDClassHelper::CheckRatingBounds(popm->Rating())));
    // "2-05": the disc number written into the track number.
    if (auto* trck = FindTextFrame("TRCK")) {
        const std::string content = trck->Content();
        // "2-05" leaves "05" in TRCK and adds TPOS "2". An existing TPOS is kept. When the part
        // before the dash is not a number, disc is -1 and only the track text is cut.
        const size_t dash = content.find('-');
        if (dash != std::string::npos) {
            const int disc = text::StrToIntDef(std::string_view(content).substr(0, dash), -1);
            trck->SetContent(content.substr(dash + 1));
            if (!FindFrame("TPOS") && disc > 0) AppendText("TPOS", std::to_string(disc));
        }
    }
}

} // namespace zelvic
