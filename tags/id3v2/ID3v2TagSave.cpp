// Saving an ID3v2 tag: the model is prepared for the version written, then
// rendered, and put in place of the file's old tag.
#include "tags/TextCodec.h"
#include "tags/id3v2/ID3v2Tag.h"
#include "tags/id3v2/frames/ID3v2AttachedPictureField.h"
#include "tags/id3v2/frames/ID3v2CommentField.h"
#include "tags/id3v2/frames/ID3v2TXXXWXXXField.h"
#include "tags/id3v2/frames/ID3v2TextField.h"

#include <algorithm>

namespace zelvic {

namespace {
// Sizes of version 2.4 are sync-safe: 28 bits.
constexpr int64_t kMaxSyncSafe = (int64_t(1) << 28) - 1;
} // namespace

// The edits go to the live frames, not to a copy, so after a save the tag in memory holds the
// adapted fields, such as TYER where TDRC was read. They have to come before measuring, because
// they change what the frames contain.
void TQFDAudioFileID3v2TagClass::PrepareForSave() {
    auto& it = *FID3v2Iterator;
    // The iterator's lookups below read its indexes and not the frame list, so the two must agree
    // first.
    it.UpdateFieldLinks();
    const auto content = [this](std::string_view key) {
        const auto* t = FindTextFrame(key);
        return t ? t->Content() : std::string();
    };
    if (ID3v2TagModes.Has(tmSaveOnlyDifferingSO)) {
        for (const auto& [so, of] : {std::pair{"TSOA", "TALB"}, {"TSOP", "TPE1"}, {"TSOT", "TIT2"}})
            if (auto* t = FindTextFrame(so); t && text::SameText(t->Content(), content(of)))
                t->Clear();
        auto* sort = it.FindTXXXFrame("#Zelvic Album Artist Sort Order");
        auto* albumArtist = it.FindTXXXFrame("AlbumArtist");
        if (sort && albumArtist && text::SameText(sort->Content(), albumArtist->Content()))
            RemoveIf([](TQFDAbstractTagField* f) {
                auto* t = dynamic_cast<TQFDID3v2TXXXWXXXField*>(f);
                // TXXX and WXXX frames share this class, so the key is tested too; a WXXX frame
                // with the same description stays.
                return t && t->Key() == "TXXX" &&
                       text::SameText(t->Description(), "#Zelvic Album Artist Sort Order");
            });
    }
    if (auto* sort = it.FindTXXXFrame("#Zelvic Album Artist Sort Order")) {
        if (!sort->Content().empty())
            SetTextFrame("TSO2", sort->Content());
        else if (!content("TSO2").empty())
            sort->SetContent(content("TSO2"));
    }
    // The compilation flag follows the release type. Without any release type
    // the flag is kept as it was read, so that a file's own TCMP survives.
    if (auto* release = it.FindTXXXFrame("ReleaseType")) {
        const int v = text::StrToIntDef(release->Content(), 0);
        if (v == rtSampler || v == rtSoundtrack || v == rtCompilation)
            SetTextFrame("TCMP", "1");
        else
            RemoveFrame(FindFrame("TCMP"));
    }
    // Walks the whole COMM list, since FindCOMMFrame would reach only the first of several frames
    // with the same description.
    for (const char* d :
         {"MusicMatch_Mood", "MusicMatch_Preference", "MusicMatch_Situation", "MusicMatch_Tempo"})
        for (int i = 0; i < it.COMMCount(); ++i)
            if (text::SameText(it.COMM(i)->Description(), d)) it.COMM(i)->Clear();
    for (const char* d :
         {"#Zelvic2 AlbumArtist", "#Zelvic Album Artist Sort Order", "#Zelvic Comment",
          "#Zelvic2 PartOfSeries", "#Zelvic Obscure", "#Zelvic2 ReleaseType"})
        if (auto* t = it.FindTXXXFrame(d)) t->Clear();
    if (content("TMOO").empty()) {
        if (auto* c = it.FindCOMMFrame("MusicMatch_Mood")) c->Clear();
        if (auto* t = it.FindTXXXFrame("MOOD")) t->Clear();
    }
    // Applies when both switches are off: the two date keys are renamed and the other listed keys
    // are emptied. TSO2 and TCMP, set above, are not listed and pass through.
    if (!ID3v2TagModes.Has(tmCompatible) && !ID3v2TagModes.Has(tmSaveID3v24)) {
        for (const auto& f : FTagList) {
            auto* t = dynamic_cast<TQFDID3v2TextField*>(f.get());
            if (!t) continue;
            const std::string& k = t->Key();
            if (k == "TDRC")
                t->SetKey("TYER");
            else if (k == "TDOR")
                t->SetKey("TORY");
            else if (k == "TMCL" || k == "TIPL" || k == "TDRL" || k == "TDTG" || k == "TMOO" ||
                     k == "TPRO" || k == "TSOA" || k == "TSOP" || k == "TSOT" || k == "TSST")
                t->Clear();
        }
    }
}

void TQFDAudioFileID3v2TagClass::MovePicturesForSave() {
    const auto isPicture = [](const auto& f) {
        return dynamic_cast<TQFDID3v2AttachedPictureField*>(f.get()) != nullptr;
    };
    // Type 3 is handled last so that it ends up in front. Pictures of types 4, 0, 3 become 0, 4, 3
    // after the first pass and 3, 0, 4 after the second; the rotation keeps the order of the
    // frames it passes over.
    for (const int type : {0, 3}) {
        const auto first = std::find_if(FTagList.begin(), FTagList.end(), isPicture);
        const auto match = std::find_if(FTagList.begin(), FTagList.end(), [&](const auto& f) {
            auto* p = dynamic_cast<TQFDID3v2AttachedPictureField*>(f.get());
            return p && p->PictureType() == type;
        });
        if (first != FTagList.end() && match != FTagList.end() && first < match)
            std::rotate(first, match, match + 1);
    }
    FID3v2Iterator->UpdateFieldLinks();
}

void TQFDAudioFileID3v2TagClass::SaveToStream(TQFDStream& stream) {
    EmptyTagWritten = false;
    PrepareForSave();
    int64_t provisional = 0;
    for (const auto& f : FTagList) {
        auto* frame = static_cast<TQFDID3v2BaseTagField*>(f.get());
        // Sizing also settles state that writing relies on: a picture field picks its text
        // encoding here and uses it in WriteBody.
        frame->CalculateFrameSize(ID3v2TagModes);
        provisional += frame->TotalFrameSize();
    }
    // The stream stays untouched here, so SaveToFile goes on with empty data in place of the old
    // tag.
    if (provisional <= 0) return;

    TQFDMemoryStream out;
    // This header only reserves its ten bytes. The sum may include frames that GetExists leaves
    // out below, so the final size is taken from the output and the header is written again.
    ID3v2Header.Update(std::min<int64_t>(provisional, kMaxSyncSafe), ID3v2TagModes);
    ID3v2Header.Write(out);
    MovePicturesForSave();
    for (const auto& f : FTagList)
        if (f->GetExists())
            static_cast<TQFDID3v2BaseTagField*>(f.get())->SaveToStream(out, ID3v2TagModes);

    int64_t size = out.GetPosition() - 10;
    if (size == 0) {
        // A header without frames says so, instead of claiming bytes that
        // would then be taken from whatever follows it.
        EmptyTagWritten = true;
    } else if (out.GetPosition() < static_cast<int64_t>(PaddingSize)) {
        // Pads so that the body, without the ten header bytes, is exactly PaddingSize. With a
        // PaddingSize of 4096 and 1000 bytes of frames the position is 1010, 3096 zeros follow,
        // and the output is 4106 bytes long.
        out.WriteZeros(static_cast<size_t>(PaddingSize - out.GetPosition() + 10));
        size = PaddingSize;
    }
    // Thrown before the caller's stream receives a byte, so SaveToFile stops short of
    // ReplaceFileHead and the file keeps its old tag.
    if (size > kMaxSyncSafe) throw EQFDAudioFile("The ID3v2 tag is too large to be written");
    ID3v2Header.Update(size, ID3v2TagModes);
    out.Seek(0, TSeekOrigin::soBeginning);
    ID3v2Header.Write(out);
    stream.Write(out.Data());
}

void TQFDAudioFileID3v2TagClass::SaveToFile(const std::string& fileName) {
    int64_t oldSize = 0;
    {
        // The inner scope ends the reading stream before the same file is rewritten.
        TQFDFileStream in(fileName, TQFDFileStream::TMode::fmOpenRead);
        if (!ID3v2TagExists(in, oldSize)) oldSize = 0;
    }
    TQFDMemoryStream tag;
    SaveToStream(tag);
    ReplaceFileHead(fileName, tag.Data(), static_cast<uint64_t>(oldSize));
}

} // namespace zelvic
